#pragma once

class BenchTable;

// The display capture's receive path in process: CPU time in chunks of 1, 64 and 4096 bytes,
// the file writing alone, and the cost per byte in 1-byte chunks from a quarter to a whole
// capture, which must stay flat.
void runCaptureBench(BenchTable &table, int repetitions);
