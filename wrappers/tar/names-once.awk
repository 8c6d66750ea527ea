# Reads what bsdtar -v said while it extracted: "x NAME" for each entry,
# among its errors. Passes the errors on, and the listing too when verbose
# is set; names each name that came twice (a later member of it silently
# replaced the earlier) and then exits 1. Names are compared as paths:
# "./a" is "a", and "d/" is "d". Set archive to the archive's name.
/^x / {
  name = substr($0, 3)
  sub(/^(\.\/)+/, "", name)
  sub(/\/+$/, "", name)
  if (seen[name]++ == 1) {
    print archive ": two members are named " name
    clash = 1
  }
  if (verbose) print
  next
}
{ print }
END { exit clash }
