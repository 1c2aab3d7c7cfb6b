#pragma once

class BenchTable;

// The main window's "Backup" against vq742-cli backup of the same simulator (firmware 2.20,
// paced at 115200 baud), in the same run: the window takes at most 1.05 times the command
// line's time. `patterns` above 0 limits both to patterns 1 to that, for a try-out.
void runToolsBench(BenchTable &table, int patterns);
