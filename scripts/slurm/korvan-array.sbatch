#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# korvan-array.sbatch [FIRST]: one task of an array that scripts/slurm/submit
# starts. Runs korvan-analyse with -j 1 on recording N = FIRST (default 0) +
# SLURM_ARRAY_TASK_ID of the job's list (counted from 0), in the folder submit
# was started in, writing into task-N.partial/ of the job's folder (the folder
# this script runs in), which becomes task-N/ when it is complete. A recording
# that fails is a row of the summary, as in a local run, so the task succeeds
# when korvan-analyse wrote its summary (exit code 0 or 1); anything else (a
# usage error, a crash, no summary) fails the task, and the merge job is
# cancelled. The task's output goes to task-N.log in the job's folder. Running a
# task again replaces its output:
#   (cd DIR/.korvan-array.XXXXXX && sbatch --array=0 --output=/dev/null korvan-array.sbatch N)
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail
first=${1:-0}
[[ $first =~ ^[0-9]+$ ]] || { echo "korvan-array.sbatch: FIRST is a number, not $first" >&2; exit 2; }
task=$((10#$first + ${SLURM_ARRAY_TASK_ID:?run me as a task of a job array}))
work=$PWD
exec >>"task-$task.log" 2>&1

mapfile -d '' -t cwd <cwd
mapfile -d '' -t command <analyse-command
mapfile -d '' -t recordings <recordings
[ "$task" -lt ${#recordings[@]} ] || { echo "task $task: the list has ${#recordings[@]} recordings" >&2; exit 2; }

echo "task $task: ${recordings[task]}"
rm -rf -- "task-$task.partial" "task-$task"
mkdir "task-$task.partial"
cd -- "${cwd[0]}"
status=0
"${command[@]}" -j 1 --out "$work/task-$task.partial" -- "${recordings[task]}" || status=$?
cd -- "$work"
if [ $status -gt 1 ] || [ ! -f "task-$task.partial/summary.csv" ]; then
  echo "task $task: korvan-analyse ended with exit code $status and no summary" >&2
  exit 1
fi
printf '%s\n' "$status" >"task-$task.partial/.korvan-status"
mv -T -- "task-$task.partial" "task-$task"
