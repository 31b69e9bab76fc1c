#pragma once

// The tool's entry with wide arguments: prepares the process (registrations, locale, crash
// handler, random seed, log), builds the console application and drives it through Init,
// Run and Finish. Returns 0, or 1 when an error escaped them; the error is then the log's
// last, unfinished line: "Exception: <text>!".
int wmain(int argc, wchar_t* argv[], wchar_t* envp[]);
