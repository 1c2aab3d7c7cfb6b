#pragma once

class BenchTable;

// vq742-cli log for long runs: how late each poll starts at a 1 s interval against the
// simulator paced at 115200 baud, its CPU time per poll, its resident memory after 100,000
// polls against after 1,000 (the simulator unpaced, a 1 ms interval), the round trip of one message
// through a broker on loopback, and how many stations fit a 1 s interval at 115200 baud.
void runLogBench(BenchTable &table, int scheduleSeconds);
