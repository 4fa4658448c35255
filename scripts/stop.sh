#!/usr/bin/env bash
# Asks the Plurana started by scripts/run.sh to close in order (it shows every desktop's windows).
exec "$(dirname "$0")/wine.sh" plstop.exe
