// The real terminal: ncursesw sets it up and delivers keys DOS-style; the frame writer draws the
// screens with the control strings ncursesw reads from the terminal description.
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "terminal/frame.h"
#include "terminal/screen.h"

namespace terminal {

// One result of get_wch: status OK, KEY_CODE_YES or ERR, and the character or key code.
struct RawInput {
  int status;
  unsigned ch;
};

// Turns one terminal input (and, after Esc, the inputs that follow without waiting) into a key.
// An input read after Esc that turns out to be a key of its own is handed to unread, so typed-ahead
// keys are never lost. Pure, so the Esc/Alt/escape-sequence rules can be tested without a terminal.
std::optional<platform::Key> DecodeKey(RawInput first, const std::function<RawInput()>& next,
                             const std::function<void(RawInput)>& unread);

// A parameterised control string with p1 and p2 put in, for the plain forms cursor motion mostly
// has (%i, %p1, %p2, %d, %%, no padding); nothing for any other form, which tiparm then does.
std::optional<std::string> FillPlainParameters(const char* cap, int p1, int p2);

// Name and version of the terminal library, for the About screen.
std::string TerminalLibraryText();

// True when both standard input and output are terminals.
bool StdioIsTerminal();

class TerminalHost : public platform::Host {
 public:
  // out/in default to stdout/stdin; term to $TERM. ok() is false when the terminal can't start
  // or cannot place the cursor (TERM=dumb); error() says which.
  TerminalHost(FILE* out = nullptr, FILE* in = nullptr, const char* term = nullptr);
  ~TerminalHost() override;
  bool ok() const { return screen_ != nullptr; }
  std::string error() const { return error_; }

  void flush(const Screen& s) override;
  std::optional<platform::Key> readKey(int timeoutMs) override;
  bool keyAvailable() override;
  std::optional<platform::Key> peekKey() override;
  void delay(int ms) override;
  int64_t nowMs() override;
  int smallFontRows() override;
  // Drops open files (a half-written replacement is removed), restores the terminal, exits.
  // A stop by a signal runs the stop hook (SetStopHook) between the first and the second.
  [[noreturn]] void terminate(int code) override;

  void restore();  // leaves curses mode; safe to call twice

 private:
  std::optional<platform::Key> readOne(int waitMs);
  void startKeys();
  void handleResize();
  void checkSignals();
  bool tooSmall() const;
  frame::Caps readCaps();
  void send(const std::string& bytes);

  void* screen_ = nullptr;  // SCREEN*
  int inFd_ = -1;
  int outFd_ = -1;
  bool active_ = false;
  bool keysStarted_ = false;
  std::string noMargins_, margins_;  // where the bottom-right cell would scroll otherwise
  std::unique_ptr<frame::Writer> writer_;
  std::deque<platform::Key> pending_;
  std::string error_;
};

}  // namespace terminal
