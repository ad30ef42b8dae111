#!/bin/sh
# Puts a downloaded program in place of this one and starts it again. The
# program starts this script detached, in its own folder, and exits at once.
# Without a downloaded program the installed one starts as it is. The replaced
# program stays beside the new one as DiviVored.old, to be put back by hand.
cd "$(dirname "$0")" || exit 1
program=DiviVored

if [ -f "$program.new" ]; then
    chmod 755 "$program.new" || exit 1
    if [ -f "$program" ]; then
        rm -f "$program.old"
        ln "$program" "$program.old" 2>/dev/null || cp -p "$program" "$program.old" || exit 1
    fi
    # A rename, so the running program keeps its file until it has ended.
    mv -f "$program.new" "$program" || exit 1
fi
exec "./$program"
