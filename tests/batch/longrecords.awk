# Writes 19 records of the longest kind of one format (fmt: s1, intel, tek, mos) from cell 0,
# cell a holding (a * 7 + 3) mod 256, with correct checksums; with over set, then a record at
# 1E00 padded to one character beyond the longest record (521).
function hex2(v) { return sprintf("%02X", v % 256) }
function rec(addr, n,    i, v, line, sum, dsum, hd) {
  if (fmt == "s1") {
    line = "S1" hex2(n + 3) sprintf("%04X", addr); sum = n + 3 + int(addr / 256) + addr % 256
    for (i = 0; i < n; i++) { v = ((addr + i) * 7 + 3) % 256; line = line hex2(v); sum += v }
    return line hex2(255 - sum % 256)
  }
  if (fmt == "intel") {
    line = ":" hex2(n) sprintf("%04X", addr) "00"; sum = n + int(addr / 256) + addr % 256
    for (i = 0; i < n; i++) { v = ((addr + i) * 7 + 3) % 256; line = line hex2(v); sum += v }
    return line hex2((256 - sum % 256) % 256)
  }
  if (fmt == "mos") {
    line = ";" hex2(n) sprintf("%04X", addr); sum = n + int(addr / 256) + addr % 256
    for (i = 0; i < n; i++) { v = ((addr + i) * 7 + 3) % 256; line = line hex2(v); sum += v }
    return line sprintf("%04X", sum % 65536)
  }
  # Tektronix: the two checksums add the digits' values.
  hd = sprintf("%04X", addr) hex2(n); line = "/" hd hex2(digits(hd)); dsum = ""
  for (i = 0; i < n; i++) dsum = dsum hex2(((addr + i) * 7 + 3) % 256)
  return line dsum hex2(digits(dsum))
}
function digits(s,    i, t) { t = 0; for (i = 1; i <= length(s); i++) t += index("0123456789ABCDEF", substr(s, i, 1)) - 1; return t }
BEGIN {
  n = fmt == "s1" ? 252 : 255
  for (k = 0; k < 19; k++) printf "%s\r\n", rec(k * n, n)
  if (over) { l = rec(7680, n); while (length(l) < 522) l = l "0"; printf "%s\r\n", l }
  if (fmt == "s1") printf "S9030000FC\r\n"
  if (fmt == "intel") printf ":00000001FF\r\n"
}
