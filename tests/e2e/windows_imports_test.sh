#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program must run on a bare Windows: it may import the system's own DLLs and nothing else.
#
#   windows_imports_test.sh OBJDUMP PROGRAM.exe
set -euo pipefail

imports=$("$1" -p "$2" | sed -n 's/^\tDLL Name: //p' | sort -u)
unexpected=$(grep -vixE 'KERNEL32\.dll|msvcrt\.dll' <<<"$imports" || true)
if [ -n "$unexpected" ]; then
  echo "FAIL: $2 imports DLLs that are not part of Windows: $unexpected"
  exit 1
fi
echo "imports only: $(tr '\n' ' ' <<<"$imports")"
