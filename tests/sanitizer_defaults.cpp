// Defaults the sanitizer runtimes read at start-up, built into the tests of the sanitizer build.

extern "C" {

// glibc keeps the search path it builds from LOCPATH with each locale it loads from there, for
// the life of the process. Only the tests set LOCPATH.
const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\nleak:__argz_create_sep\n"; }

}
