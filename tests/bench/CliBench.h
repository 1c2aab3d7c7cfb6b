#pragma once

class BenchTable;

// vq742-cli on the line's own terms: a full backup of one station (firmware 2.20 and 1.60, the
// two pattern limits) and a scan of stations 1 to 999 with three present, against the simulator
// paced at 115200 baud, each within 1.05 times what the line allows; and, for the rate at
// 9600 baud, a backup of ten patterns there. `patterns` above 0 limits the backups to patterns
// 1 to that and scans only 100 stations, for a try-out.
void runCliBench(BenchTable &table, int patterns);
