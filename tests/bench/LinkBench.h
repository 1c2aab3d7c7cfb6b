#pragma once

class BenchTable;

// Over a real pseudo-terminal: the program's QSerialPort path against vq742-sim. Every
// command's round trip next to the simulator's own turnaround on the same exchange; the
// difference is the program's share. Then one display capture paced at 115200 baud.
void runLinkBench(BenchTable &table, int exchanges);
