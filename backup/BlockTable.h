#pragma once

#include "backup/OutputTable.h"
#include "station/RegisterBlock.h"
#include "station/StationClient.h"

// Registers as the read and write commands show them: station, the block's pattern and
// segment where it has them, register, name, then raw and engineering value (texts: the text
// and its bytes in hexadecimal).
OutputTable blockTable(RegisterKind kind);
// Rows for `values`, the first of them register `firstRegister`.
void addBlockRows(OutputTable &table, int station, const RegisterBlock &block, int firstRegister,
                  const BlockValues &values, double firmware, const RegisterNames &names);

// A text as shown on one line: without its padding zeros, control bytes marked.
QString shownText(const TextField &text);
