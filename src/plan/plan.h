// The channel plan of the two banks as CSV in CHIRP's generic layout: written from the image,
// read and checked as a whole, then coded into the image with the channel editor's coding.
// Reading is pure; problems are values with their line, told in English and in Swedish.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plan {

// The columns in the order CHIRP writes them.
inline constexpr std::string_view kHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,CrossMode,"
    "Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE";
// Longer lines are refused whole; no more than this is ever held of one.
inline constexpr std::size_t kMaxLine = 1024;
// Rows after the header (blank and comment lines not counted); two banks hold 198 channels.
inline constexpr long kMaxRows = 1000;

// As the screen language counts them.
enum Language : uint8_t { Swedish = 0, English = 1 };

// Why the image cannot hold a plan (4-bit cells, a PROM that ends before the second bank);
// empty when it can.
std::string Unfit(Language language = English);

// The channels in use of both banks, one row each, as the mobiles of the base see them:
// Frequency the base's transmit frequency, Duplex "split" with Offset the receive frequency when
// they differ, TStep the receive record's spacing, Power 50W. A channel with one record erased is
// a Duplex "off" row saying which. UTF-8, CR LF.
std::string Write();

// A channel whose two records both hold a spacing the radio knows: the base's frequencies.
struct Held {
  bool set = false;
  int64_t tx = 0, rx = 0;  // hertz
};
// Every channel of both banks as the image holds it, indexed by channel number (0..199).
std::vector<Held> Holdings();

struct Row {
  long line = 0;
  int number = 0;                  // 1..99, 101..199
  int64_t tx = 0, rx = 0;          // the base's frequencies in hertz
  uint8_t txCode = 0, rxCode = 0;  // SpacingCode 1..5 of each record
  bool keep = false;               // the channel holds these frequencies: its records stay as they are
};

struct Problem {
  long line = 0;  // from 1; 0 for the file as a whole
  std::string text;     // English
  std::string swedish;  // code page 437
};
std::string ProblemText(const Problem& p, Language language = English);  // "line 7: ...", "rad 7: ..."

struct Plan {
  std::vector<Row> rows;
  std::vector<int> listed;     // every channel a row names, "off" rows included
  std::vector<Problem> bad;    // every refused row; the plan changes nothing while any
  std::vector<Problem> notes;  // rows skipped on purpose, spacings other than the file's default
  int otherSpacing = 0;        // rows coded with a spacing other than the file's default
  // No bad row, and at least one channel to code.
  bool ok() const { return bad.empty() && !rows.empty(); }
  // No bad row, and nothing to code: refused as "no channels in the plan".
  bool empty() const { return bad.empty() && rows.empty(); }
};

// Reads a plan piece by piece for an image of radio type row radioType (1..11) whose default
// spacing is defaultSpacing (1..6), and whose channels hold held (Holdings(); empty: none).
//   Reader r(type, spacing, plan::Holdings());
//   while (more bytes && !r.stopped()) r.Feed(bytes);
//   r.Finish();
// CR, LF and CR LF each end a line. Lines whose first field begins with '#' are skipped, as CHIRP
// keeps them. A header line with more ';' than ',' outside quotes makes a file of ';' fields
// whose numbers may have a decimal comma, as a spreadsheet with Swedish settings saves one.
class Reader {
 public:
  Reader(uint8_t radioType, uint8_t defaultSpacing, std::vector<Held> held = {});
  void Feed(std::string_view bytes);
  void Finish();
  // Nothing more would be taken: a header without the needed columns, or too many rows.
  bool stopped() const { return stopped_; }
  Plan& result() { return plan_; }

 private:
  void Line(std::string_view line, bool cut);
  void Header(const std::vector<std::string>& fields);
  void Data(const std::vector<std::string>& fields);
  void Refuse(std::string text, std::string_view swedish);

  uint8_t type_, spacing_;
  std::vector<Held> held_;
  Plan plan_;
  long line_ = 0, dataRows_ = 0;
  bool stopped_ = false, header_ = false, first_ = true, afterCr_ = false;
  char separator_ = ',';
  std::string pending_;
  bool pendingCut_ = false;
  int location_ = -1, frequency_ = -1, duplex_ = -1, offset_ = -1, tstep_ = -1;
  std::vector<long> seen_;  // line of each channel's row, by channel number; 0 when none yet
};

Plan Read(std::string_view text, uint8_t radioType, uint8_t defaultSpacing, std::vector<Held> held = {});

struct Applied {
  int coded = 0;   // channels coded (those kept as they were included)
  int erased = 0;  // channels in use that the plan did not name, erased
};
// The channels in use that the plan does not name: those Apply with eraseOthers erases.
int Unnamed(const Plan& plan);
// Codes every row of a good plan into the image, each record with its spacing, leaving the rows
// to keep as they are, and with eraseOthers erases the channels in use that the plan does not
// name. The caller has checked Unfit() and plan.ok(), on the image the plan was read for.
Applied Apply(const Plan& plan, bool eraseOthers);

}  // namespace plan
