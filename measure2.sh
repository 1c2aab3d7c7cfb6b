#!/bin/bash
bin=$1; port=$2; iv=$3; n=$4
perf stat -e task-clock -x, -o mm.txt $bin log --port $port --interval $iv --duration $5 -o /dev/shm/h3m$$.csv 2>/tmp/h3manual/mm.err
perf stat -e task-clock -x, -o m1.txt $bin log --port $port --interval 1s --duration 1ms -o /dev/shm/h3m$$.csv 2>/dev/null
rm -f /dev/shm/h3m$$.csv
a=$(grep task mm.txt | cut -d, -f1); b=$(grep task m1.txt | cut -d, -f1)
p=$(grep -o "[0-9]* polls," /tmp/h3manual/mm.err | head -1 | cut -d' ' -f1)
python3 -c "print('$iv: %.3f ms per poll over $p' % (($a-$b)/($p-1)))"
