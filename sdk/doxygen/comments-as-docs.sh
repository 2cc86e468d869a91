#!/bin/sh
# Doxygen's input filter for the contract headers: the comment above #pragma once describes the
# file, a comment line of its own documents what follows, and a comment after a declaration on
# its line documents that declaration.
exec awk '
  /^#pragma once/ { head = 0 }
  BEGIN { head = 1 }
  head && /^\/\/ / { if (!started) { print "/// \\file"; started = 1 } sub(/^\/\/ /, "/// "); print; next }
  /^[[:space:]]*\/\/ / { sub(/\/\/ /, "/// "); print; next }
  /;[[:space:]]*\/\/ / { sub(/;[[:space:]]*\/\/ /, "; ///< "); print; next }
  { print }
' "$1"
