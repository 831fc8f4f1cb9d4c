#!/bin/sh
# no_shared_cxx_runtime.sh READELF EXECUTABLE
# Fails when the executable loads libstdc++ or libgcc_s at start-up.
readelf=$1
exe=$2
needed=$("$readelf" -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p') || exit 1
# Every dynamic executable needs the C library: none read means the listing was not understood.
if [ -z "$needed" ]; then echo "no shared libraries read from $exe"; exit 1; fi
echo "$exe needs:" $needed
for lib in $needed; do
    case $lib in
    libstdc++* | libgcc_s*) echo "$lib is loaded at start-up"; exit 1 ;;
    esac
done
