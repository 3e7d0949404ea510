// The channel plan of the two banks as CSV in the generic column layout that radio programming
// tools share: written from the image, read and checked as a whole, then coded into the image
// with the channel editor's coding. Reading is pure; problems are values with their line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plan {

inline constexpr std::string_view kHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,"
    "Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE";
// Longer lines are refused whole; no more than this is ever held of one.
inline constexpr std::size_t kMaxLine = 1024;
// Rows after the header (blank lines not counted); two banks hold 198 channels.
inline constexpr long kMaxRows = 1000;

// Why the image cannot hold a plan (4-bit cells, a PROM that ends before the second bank);
// empty when it can.
std::string Unfit();

// The channels in use of both banks, one row each, as the mobiles of the base see them:
// Frequency the base's transmit frequency, Duplex "split" with Offset the receive frequency when
// they differ. A channel with one record erased is a Duplex "off" row saying which. UTF-8, CR LF.
std::string Write();

struct Row {
  long line = 0;
  int number = 0;           // 1..99, 101..199
  int64_t tx = 0, rx = 0;   // the base's frequencies in hertz
  uint8_t code = 0;         // SpacingCode 1..5 of both records
};

struct Problem {
  long line = 0;  // from 1; 0 for the file as a whole
  std::string text;
};
std::string ProblemText(const Problem& p);  // "line 7: ..."

struct Plan {
  std::vector<Row> rows;
  std::vector<int> listed;         // every channel a row names, "off" rows included
  std::vector<Problem> bad;        // every refused row; the plan changes nothing while any
  std::vector<Problem> notes;      // rows skipped on purpose
  bool ok() const { return bad.empty(); }
};

// Reads a plan piece by piece for an image of radio type row radioType (1..11) whose default
// spacing is defaultSpacing (1..6, used for rows without a TStep).
//   Reader r(type, spacing);
//   while (more bytes && !r.stopped()) r.Feed(bytes);
//   r.Finish();
class Reader {
 public:
  Reader(uint8_t radioType, uint8_t defaultSpacing);
  void Feed(std::string_view bytes);
  void Finish();
  // Nothing more would be taken: a header without the needed columns, or too many rows.
  bool stopped() const { return stopped_; }
  Plan& result() { return plan_; }

 private:
  void Line(std::string_view line, bool cut);
  void Header(const std::vector<std::string>& fields);
  void Data(const std::vector<std::string>& fields);
  void Refuse(std::string text);

  uint8_t type_, spacing_;
  Plan plan_;
  long line_ = 0, dataRows_ = 0;
  bool stopped_ = false, header_ = false, first_ = true;
  std::string pending_;
  bool pendingCut_ = false;
  int location_ = -1, frequency_ = -1, duplex_ = -1, offset_ = -1, tstep_ = -1;
  std::vector<long> seen_;  // line of each channel's row, by channel number; 0 when none yet
};

Plan Read(std::string_view text, uint8_t radioType, uint8_t defaultSpacing);

struct Applied {
  int coded = 0;   // channels coded
  int erased = 0;  // channels in use that the plan did not name, erased
};
// The channels in use that the plan does not name: those Apply with eraseOthers erases.
int Unnamed(const Plan& plan);
// Codes every row of a good plan into the image (both records with the row's spacing), and with
// eraseOthers erases the channels in use that the plan does not name. The caller has checked
// Unfit() and plan.ok().
Applied Apply(const Plan& plan, bool eraseOthers);

}  // namespace plan
