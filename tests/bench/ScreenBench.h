#pragma once

class BenchTable;

// Reply to screen, in process: every command window on the in-memory port, shown on the
// offscreen platform, gets its reply through the real event loop; each run is timed from the
// delivery of the reply's last chunk until the window has painted it.
void runScreenBench(BenchTable &table, int runs);
