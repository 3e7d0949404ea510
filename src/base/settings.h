// The settings record: every user setting, with its start-up value.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace base {

using platform::CutText;

// Destinations, printer types and character sets are indexes into these name tables.
enum Destination : uint8_t { kNul = 0, kLpt1, kLpt2, kLpt3, kCom1, kCom2, kCon, kFile };
inline constexpr const char* kDestNames[8] = {"NUL ", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "CON ", "FILE"};
inline constexpr const char* kPrinterTypeNames[3] = {"None", "IBM/Epson", "HP Laser"};
inline constexpr const char* kCharsetNames[3] = {"IBM-PC", "7-bit ASCII", "HP Roman 8"};
inline constexpr const char* kLanguageNames[2] = {"Swedish", "English"};

// The file history: the entries Q:01 .. Q:09 of the configuration file, recent files 1 .. 9 of
// the file menu.
inline constexpr int kHistoryEntries = 9;

struct Settings {
  uint8_t PrintDest = 1;
  uint8_t LeftMargin = 7;
  uint8_t PrintLanguage = 0;
  uint8_t PrinterType = 2;
  uint8_t Charset = 0;
  CutText<38> SetupString = "\\027E";
  CutText<38> ResetString;
  uint8_t PageLength = 64;
  uint8_t Printer1 = 2;
  uint8_t Printer2 = 0;
  uint8_t PrintDest1 = 1;
  uint8_t PrintDest2 = 7;
  bool LongChecksum = false;
  platform::PathText AutostartFile;
  CutText<79> DefaultFolder = "C:\\";
  bool SaveFileHistory = false;
  CutText<79> PrintFolder = "C:\\";
  CutText<12> FileFilter = "*.R40";
  bool ShowExtraComments = true;
  // A bare name (no drive or folder), as the default, lies in the SetupFolder when it is used.
  platform::PathText LogFileName = "HISTORY.LOG";
  CutText<79> ExportFolder = "C:\\";
  CutText<79> TraceFolder = "C:\\";
  CutText<79> TempFolder = "C:\\";
  CutText<79> ImportFolder = "C:\\";
  bool CompressFiles = false;
  uint8_t BackChar = 0xB1;
  bool Sound = false;
  bool Relief = true;
  std::array<CutText<60>, kHistoryEntries> FileHistory{};  // the most recent first
  CutText<16> Signature;
  uint8_t TraceDest = 0;
  CutText<16> TracePrefix;
  bool PromInfoPrintout = true;
  CutText<4> ZPosition;
  CutText<16> PromType;
  CutText<18> PartNo;
  // The device programmer's name for the chip; empty: the PROM type.
  CutText<80> ProgDevice;
  // Not stored in the configuration file.
  uint8_t Copies = 1;
  CutText<35> DocNo1, DocNo2;
  uint8_t ScreenLanguage = 0;
  char DriveLetter = 'C';
  CutText<4> HexPrintStart = "0000";
  CutText<4> HexPrintEnd = "1FFF";
  bool TraceOn = false;
};

// The program's module name, "R40" at run time.
struct SettingsState {
  Settings settings;
  CutText<8> ProgramName = "R40";
};

inline SettingsState& settingsState() {
  static SettingsState s;
  return s;
}
inline Settings& settings() { return settingsState().settings; }

}  // namespace base
