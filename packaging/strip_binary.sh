#!/bin/sh
# strip as dh_strip runs it: no symbols beyond those needed, no .comment or .note
# section. CPack calls it with the binary's path.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
