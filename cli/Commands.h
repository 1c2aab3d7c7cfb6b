#pragma once

class CommandLine;

// The commands' functions, each named in one row of the command table.
int runPorts(const CommandLine &line);
int runScan(const CommandLine &line);
int runRead(const CommandLine &line);
int runWrite(const CommandLine &line);
int runBackup(const CommandLine &line);
int runDiff(const CommandLine &line);
int runRestore(const CommandLine &line);
int runLog(const CommandLine &line);
int runPlot(const CommandLine &line);
int runHelp(const CommandLine &line);
int runCompletion(const CommandLine &line);
