# shellcheck shell=bash disable=SC2034
# Sourced by the completion tests of every shell: makes, under a fresh
# $root, the wrapper directories $root/sys (the system's) and
# $root/home/.plix, and $root/work with names that some wrapper takes and
# names that none takes. The trap removes it again.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/sys" "$root/home/.plix" "$root/work/sub"
for w in 'tar[.]gz|tgz' gz zip '7z[.][0-9]+' '7z([.][0-9]+)?' '[' '.*'; do
    mkdir "$root/sys/$w"
done
# A hidden entry is a wrapper too: any character, then "cpio".
for w in 'rar|[r-y][0-9][0-9]' 'part[0-9]+[.]rar' .cpio 'tar\.xz' 'lz(ma)?'; do
    mkdir "$root/home/.plix/$w"
done
# A types file names extensions too, last on a line after one or two MIME
# types.
printf '%s\n' '# MIME type, then the extension' 'application/x-lzh-compressed lzh' \
    '' 'application/gzip application/x-lha lha' >"$root/home/.plix/lz(ma)?/types"
for f in a.tar.gz B.TGZ c.gz d.xtgz e.txt noext .gz .h.zip 'my archive.zip' \
    part.7z.001 x..cpio x.cpio y.rar -v.zip sub/inner.zip sub/inner.doc; do
    : >"$root/work/$f"
done

# The extensions offered for "-e": every one some wrapper takes in a plain
# form and those its types file names; not ".cpio", whose dot is a wildcard.
extensions='7z|gz|lha|lz|lzh|rar|tar.gz|tar.xz|tgz|zip'
