#!/usr/bin/env bash
# The manual page against the program: every option that --help lists has an
# entry under OPTIONS and every entry there is an option of --help, the page
# names the version that --version prints, and groff reads it without a
# warning.
#   man_page_test.sh TAGWISE_CONVERT MAN_PAGE
set -euo pipefail
convert=$1 page=$2

# "  -o,--output PATH  ..." gives -o and --output; wrapped help text is
# indented further and never starts at the option column.
helpOptions=$("$convert" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n' | sort -u)

# The OPTIONS section as groff prints it: an entry's names stand at the
# first indent, its text below them at the second.
text=$(groff -man -Tascii -P-cbou "$page")
pageOptions=$(printf '%s\n' "$text" |
  awk '/^OPTIONS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' |
  sed -n 's/^       \(-.*\)/\1/p' |
  grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)

status=0
missing=$(comm -23 <(printf '%s\n' "$helpOptions") <(printf '%s\n' "$pageOptions"))
extra=$(comm -13 <(printf '%s\n' "$helpOptions") <(printf '%s\n' "$pageOptions"))
if [ -n "$missing" ]; then
  echo "in --help but not in the manual page: $(echo $missing)" >&2
  status=1
fi
if [ -n "$extra" ]; then
  echo "in the manual page but not in --help: $(echo $extra)" >&2
  status=1
fi

version=$("$convert" --version)
if ! grep -q "^\.TH TAGWISE-CONVERT 1 .*\"Tagwise ${version##* }\"" "$page"; then
  echo "the manual page does not name the version of \"$version\"" >&2
  status=1
fi

warnings=$(groff -man -Tascii -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff: $warnings" >&2
  status=1
fi
exit $status
