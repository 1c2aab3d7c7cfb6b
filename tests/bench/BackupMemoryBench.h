#pragma once

class BenchTable;

// vq742-cli backup, diff --live and restore of a whole controller (firmware 2.20 and 1.60, the
// two pattern limits) against the simulator unpaced: the peak resident memory of each, within
// 1.5 times the smallest Qt Core program's plus 5 MiB whatever the file's size, and the
// processor time a backup takes per exchange, within 0.12 ms. `repetitions` runs of each.
void runBackupMemoryBench(BenchTable &table, int repetitions);
