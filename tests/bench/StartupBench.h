#pragma once

class BenchTable;

// vq742-cli's start against the smallest Qt Core program and a plain serial-port client, run to
// their end; the program's cold start and memory against the smallest Qt Widgets program built
// with the same flags: the time from exec to the first painted window, and the peak resident
// memory after a whole session (every command window once, then a display capture).
void runStartupBench(BenchTable &table, int pairs);
