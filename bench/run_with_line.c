/* SPDX-License-Identifier: MIT */
/* Runs a program with one line ("\n") waiting on a pipe as its standard input, as a user
   pressing Enter would give it.

     run-with-line PROGRAM [ARGS...]
       replaces itself with PROGRAM; for hyperfine, which gives the commands it times no input
     run-with-line --peak-rss RUNS PROGRAM [ARGS...]
       starts PROGRAM RUNS times, its output to /dev/null, and prints the median, lowest and
       highest peak resident set size (getrusage's ru_maxrss of the child, KiB)

   A child's peak also counts what it still shares with this runner when it replaces itself with
   PROGRAM, so the runner is linked statically and keeps its resident set (printed too, an upper
   bound of that share) well below what it measures. */
#define _GNU_SOURCE /* for wait4; NOLINT(bugprone-reserved-identifier): glibc reads this name */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static int Fail(const char* what) {
  fprintf(stderr, "run-with-line: %s: %s\n", what, strerror(errno));
  return 2;
}

/* Standard input becomes a pipe holding one line end, then closed for writing. */
static int FeedLine(void) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  if (write(ends[1], "\n", 1) != 1 || close(ends[1]) != 0) return -1;
  if (ends[0] != STDIN_FILENO) {
    if (dup2(ends[0], STDIN_FILENO) < 0 || close(ends[0]) != 0) return -1;
  }
  return 0;
}

/* VmRSS of this process in KiB, or -1. */
static long ResidentKiB(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, status) != NULL) {
    if (sscanf(line, "VmRSS: %ld", &kib) == 1) break;
  }
  fclose(status);
  return kib;
}

static int CompareLong(const void* a, const void* b) {
  const long x = *(const long*)a;
  const long y = *(const long*)b;
  return (x > y) - (x < y);
}

/* Peak RSS of one run, or -1 after reporting why it failed or did not exit 0. */
static long OneRun(char** argv) {
  const pid_t child = fork();
  if (child < 0) {
    Fail("fork");
    return -1;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (FeedLine() != 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    Fail("wait4");
    return -1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "run-with-line: %s did not exit with status 0 (wait status %d)\n", argv[0],
            status);
    return -1;
  }
  return usage.ru_maxrss;
}

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "--peak-rss") == 0) {
    const int runs = atoi(argv[2]);
    if (runs <= 0) {
      fprintf(stderr, "run-with-line: --peak-rss needs a positive number of runs\n");
      return 2;
    }
    long* peaks = calloc((size_t)runs, sizeof *peaks);
    if (peaks == NULL) return Fail("calloc");
    for (int i = 0; i < runs; ++i) {
      peaks[i] = OneRun(argv + 3);
      if (peaks[i] < 0) return 1;
    }
    const long resident = ResidentKiB();
    qsort(peaks, (size_t)runs, sizeof *peaks, CompareLong);
    printf(
        "median %ld KiB, lowest %ld, highest %ld, of %d runs; the runner's own resident set "
        "%ld KiB\n",
        peaks[runs / 2], peaks[0], peaks[runs - 1], runs, resident);
    free(peaks);
    return 0;
  }
  if (argc < 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: run-with-line [--peak-rss RUNS] PROGRAM [ARGS...]\n");
    return 2;
  }
  if (FeedLine() != 0) return Fail("pipe");
  execv(argv[1], argv + 1);
  return Fail(argv[1]);
}
