// The start-up peer of the r40 program: a bare ncurses program in C++, linked as r40 is (the
// system's shared ncursesw and C++ library, a PIE), which starts the terminal, shows one frame
// and ends: initscr, one refresh, endwin. The benchmark times it to that frame on a pty beside
// r40 to its first screen.
#include <clocale>
#include <string>

#include <curses.h>

int main(int argc, char**) {
  std::setlocale(LC_ALL, "");
  // The frame's text is a C++ string, so the program starts the C++ library as r40 does.
  const std::string frame = "bare frame " + std::to_string(argc);
  initscr();
  mvaddstr(0, 0, frame.c_str());
  refresh();
  endwin();
  return 0;
}
