/* SPDX-License-Identifier: MIT */
/* The floor the whole program is compared against: the same output line and the same wait for
   a line of input, with nothing else. */
#include <stdio.h>

int main(void) {
  char line[4096];
  if (fputs(" 2.000000000E+02\n", stdout) == EOF || fflush(stdout) == EOF) return 1;
  /* Up to the line end, or the end of input; a longer line is read in several parts. */
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t length = 0;
    while (line[length] != '\0') ++length;
    if (length > 0 && line[length - 1] == '\n') break;
  }
  return ferror(stdin) ? 1 : 0;
}
