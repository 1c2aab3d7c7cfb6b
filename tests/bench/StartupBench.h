#pragma once

class BenchTable;

// Cold start and memory against the smallest Qt Widgets program built with the same flags:
// the time from exec to the first painted window, and the peak resident memory after a whole
// session (every command window once, then a display capture).
void runStartupBench(BenchTable &table, int pairs);
