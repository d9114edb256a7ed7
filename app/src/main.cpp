#include "app/app.h"

// Arguments are not read: the run is always the same.
int main() { app::EndProcess(app::Run()); }
