#pragma once

class BenchTable;

// The program's live trend over a long run, its chart's history fed straight from samples as
// unpaced polls (at 0.5 s apart in time, a missed reply every 500th): its resident memory
// after 100,000 polls against after 1,000, and the processor time of a redraw of the chart
// over 8 h with a poll before each.
void runTrendBench(BenchTable &table, int redraws);
