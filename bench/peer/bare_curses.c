/* The start-up peer of the r40 program: a bare ncurses program in plain C, compiled with r40's
 * flags and linked as r40 is (the system's shared ncursesw, a PIE), which starts the terminal,
 * shows one frame and ends: initscr, one refresh, endwin. The benchmark times it to that frame
 * on a pty beside r40 to its first screen. */
#include <curses.h>
#include <locale.h>

int main(void) {
  setlocale(LC_ALL, "");
  initscr();
  mvaddstr(0, 0, "bare frame");
  refresh();
  endwin();
  return 0;
}
