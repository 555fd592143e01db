# Turns a manual in the plain layout of `navkctl --help` into a man page:
#   HEADING                 at column 0: a section (SYNOPSIS kept as laid out)
#       text                at column 4: a paragraph line
#       TERM   text         at column 4 with a gap: a tagged paragraph
#           text            deeper: continues the tagged paragraph, or (in
#                           EXAMPLES) a command shown as it is
# Variables: name, section, date, source, manual.
function esc(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  if (s ~ /^[.']/) s = "\\&" s
  return s
}
function indent(s) { match(s, /^ */); return RLENGTH }
function endExample() { if (inExample) { print ".fi"; print ".RE"; inExample = 0 } }
function endSynopsis() { if (inSynopsis) { print ".fi"; inSynopsis = 0 } }
BEGIN {
  printf ".TH %s %s \"%s\" \"%s\" \"%s\"\n", toupper(name), section, date, source, manual
}
/^$/ { endExample(); blank = 1; next }
/^[^ ]/ {
  endExample()
  endSynopsis()
  heading = $0
  print ".SH " esc(heading)
  # The synopsis keeps its lines as they are.
  if (heading == "SYNOPSIS") { print ".nf"; inSynopsis = 1 }
  inTerm = 0; blank = 0
  next
}
{
  n = indent($0)
  text = substr($0, n + 1)
  if (inSynopsis) { print esc(substr($0, 5)); next }
  if (heading == "EXAMPLES" && n >= 8) {
    if (!inExample) { print ".RS"; print ".nf"; inExample = 1 }
    print esc(substr($0, 9))
    next
  }
  endExample()
  if (n == 4 && heading != "NAME" && heading != "SYNOPSIS" && heading != "DESCRIPTION" && heading != "EXAMPLES") {
    # A term, with its text after a gap of two or more blanks, or alone.
    if (match(text, /  +/)) {
      print ".TP"
      print esc(substr(text, 1, RSTART - 1))
      print esc(substr(text, RSTART + RLENGTH))
    } else {
      print ".TP"
      print esc(text)
    }
    inTerm = 1; blank = 0
    next
  }
  if (n > 4 && inTerm) { print esc(text); next }
  if (blank) print ".PP"
  inTerm = 0; blank = 0
  print esc(text)
}
END { endExample(); endSynopsis() }
