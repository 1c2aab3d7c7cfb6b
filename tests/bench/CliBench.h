#pragma once

class BenchTable;

// vq742-cli on the line's own terms: a full backup of one station (firmware 2.20 and 1.60, the
// two pattern limits) and a scan of stations 1 to 999 with three present, against the simulator
// paced at 115200 baud, each within 1.05 times what the line allows; and, for the rate at
// 9600 baud, a backup of ten patterns there. Quick runs back up ten patterns and scan 100
// stations.
void runCliBench(BenchTable &table, int patterns);
