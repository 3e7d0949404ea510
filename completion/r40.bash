# bash completion for r40: the batch options, their values, and where a file is expected the
# names with the extensions the loader and the options read (in either case) and folders, also
# as DOS paths on the drives (C:\PROM\). Self-contained: it needs none of the bash-completion
# package's helpers.

# Extensions by the kind of file an option takes.
_r40_prom_exts="r40 s19 s28 s37 mot hex tek mos"
_r40_bin_exts="bin"
_r40_srec_exts="s19 mot r40"
_r40_hex_exts="hex"
_r40_plan_exts="csv"
# What --new and --import-bin take besides files.
_r40_types="VR412-08A VR412-08B VR412-15A VR412-15B VR412-40A VR412-40B VR412-40C VR412-40D VR412-40E VR412-40F"
_r40_spacings="25 15 12.5 10 5"
_r40_sizes="00FF:4 01FF:4 03FF:4 07FF:4 00FF 01FF 03FF 07FF 0FFF 1FFF 3FFF 7FFF FFFF"
_r40_new_sizes="1FFF 3FFF 7FFF FFFF"

# _r40_dequote RAW: REPLY := the text a partial shell word stands for (quotes and backslashes
# taken off; an unclosed quote is taken as closed).
_r40_dequote() {
  local s=$1 out="" q="" c k
  for ((k = 0; k < ${#s}; k++)); do
    c=${s:k:1}
    if [ "$q" = "'" ]; then
      if [ "$c" = "'" ]; then q=""; else out+=$c; fi
    elif [ "$c" = "\\" ]; then
      if [ "$q" = '"' ] && [[ ${s:k+1:1} != [\"\\\$\`] ]]; then
        out+=$c
      else
        k=$((k + 1))
        out+=${s:k:1}
      fi
    elif [ "$c" = "'" ] && [ -z "$q" ]; then
      q="'"
    elif [ "$c" = '"' ]; then
      if [ -z "$q" ]; then q='"'; else q=""; fi
    else
      out+=$c
    fi
  done
  REPLY=$out
}

# _r40_words: _r40_w := the words of the command line, _r40_cw := the index of the one being
# completed, _r40_lead := the text of that word that a reply leaves as it is. Bash splits
# words also at the characters of COMP_WORDBREAKS (':' among them, so 07FF:4 and C:\PROM are
# three words each); the pieces that no blank separates are joined again. Bash then puts a reply
# in place of the last piece only (after the ':'), or of the quoted text when the piece opens a
# quote.
_r40_words() {
  local line=$COMP_LINE i word trimmed lead=""
  _r40_w=()
  _r40_cw=0
  _r40_lead=""
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    trimmed=${line#"${line%%[![:blank:]]*}"}
    if [ "$i" -gt 0 ] && [ ${#trimmed} -eq ${#line} ] && [ ${#_r40_w[@]} -gt 0 ]; then
      lead=${_r40_w[${#_r40_w[@]} - 1]}
      _r40_w[${#_r40_w[@]} - 1]+=$word
    else
      lead=""
      _r40_w+=("$word")
    fi
    line=${trimmed:${#word}}
    if [ "$i" -eq "$COMP_CWORD" ]; then
      _r40_cw=$((${#_r40_w[@]} - 1))
      # A piece of word-break characters alone (the ':' of 07FF:) is not replaced.
      [ -n "$word" ] && [ -z "${word//[$COMP_WORDBREAKS]/}" ] && lead+=$word
      _r40_lead=$lead
    fi
  done
  [ ${#_r40_w[@]} -gt 0 ] || _r40_w=("")
}

# _r40_add WORD...: each word that begins with $cur into COMPREPLY, once.
_r40_add() {
  local w r
  for w in "$@"; do
    [[ $w == "$cur"* ]] || continue
    for r in "${COMPREPLY[@]}"; do [ "$r" = "$w" ] && continue 2; done
    COMPREPLY+=("$w")
  done
}

# _r40_host_files CUR EXTS: folders and the files under CUR whose extension is one of EXTS.
_r40_host_files() {
  local cur=$1 exts=" $2 " f ext names
  mapfile -t names < <(compgen -d -- "$cur")
  _r40_add "${names[@]}"
  mapfile -t names < <(compgen -f -- "$cur")
  for f in "${names[@]}"; do
    [ -d "$f" ] && continue
    ext=${f##*.}
    [ "$ext" = "$f" ] && continue
    case "$exts" in *" ${ext,,} "*) _r40_add "$f" ;; esac
  done
  # Names are quoted as file names, and a folder gets its "/" and no blank after it.
  compopt -o filenames 2>/dev/null
}

# _r40_dos_files CUR EXTS: CUR is a DOS path with a drive letter (C:\PROM\BA): the folders and
# files of that drive's host folder (VELK_C .. VELK_S; C: is the current folder when VELK_C is
# unset) as DOS paths. Names are found regardless of case, as the program finds them; what is
# typed stays as typed and the rest of the name follows as the host spells it.
_r40_dos_files() {
  local exts=" $2 " drive=${1:0:1} rest=${1:2} folder var dir part name entry base ext
  var=VELK_${drive^^}
  folder=${!var-}
  [ -z "$folder" ] && [ "${drive^^}" = C ] && folder=$PWD
  [ -n "$folder" ] && [ -d "$folder" ] || return 0
  dir=$folder
  local typed=${1%"$rest"}
  # Every folder of the path up to its last backslash.
  while [[ $rest == *\\* ]]; do
    part=${rest%%\\*}
    typed+="$part\\"
    rest=${rest#*\\}
    [ -z "$part" ] && continue
    name=""
    for entry in "$dir"/*/; do
      entry=${entry%/}
      entry=${entry##*/}
      [ -d "$dir/$entry" ] || continue
      if [ "$entry" = "$part" ]; then name=$entry; break; fi
      [ -z "$name" ] && [ "${entry^^}" = "${part^^}" ] && name=$entry
    done
    [ -n "$name" ] || return 0
    dir+="/$name"
  done
  local w r
  for entry in "$dir"/*; do
    [ -e "$entry" ] || continue
    base=${entry##*/}
    [[ ${base^^} == "${rest^^}"* ]] || continue
    w=$typed$rest${base:${#rest}}
    if [ -d "$entry" ]; then
      w+="\\"
    else
      ext=${base##*.}
      [ "$ext" != "$base" ] || continue
      case "$exts" in *" ${ext,,} "*) ;; *) continue ;; esac
    fi
    for r in "${COMPREPLY[@]}"; do [ "$r" = "$w" ] && continue 2; done
    COMPREPLY+=("$w")
  done
  # A folder goes on with its next name: no blank after it.
  if [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} == *\\ ]]; then compopt -o nospace 2>/dev/null; fi
  compopt -o filenames 2>/dev/null
}

# COMPREPLY := folders and the files under $cur whose extension is one of $1, any case.
_r40_files() {
  if [[ $cur == [A-Za-z]:* ]]; then
    _r40_dos_files "$cur" "$1"
  else
    _r40_host_files "$cur" "$1"
  fi
}

# _r40_values WORDS: the values among WORDS that begin with $cur, upper-cased as typed.
_r40_values() {
  local typed=$cur
  cur=${cur^^}
  _r40_add $1
  cur=$typed
}

_r40() {
  local _r40_w _r40_cw _r40_lead REPLY cur first pos
  COMPREPLY=()
  _r40_words
  _r40_dequote "${_r40_w[_r40_cw]}"
  cur=$REPLY
  first=${_r40_w[1]-}
  local options="--plan --info --check --diff --export-srec --export-bin --export-hex --import-bin --export-csv
    --apply-csv --replace-csv --new --program --verify --read-chip --help --version"
  if [ "$_r40_cw" -eq 1 ]; then
    case "$cur" in
      -*) _r40_add $options ;;
      *) _r40_files "$_r40_prom_exts" ;;
    esac
  else
    pos=$((_r40_cw - 1))  # which argument of the option: 1, 2, ...
    case "$first" in
      --plan | --info | --check) _r40_files "$_r40_prom_exts" ;;
      --diff) [ "$pos" -le 2 ] && _r40_files "$_r40_prom_exts" ;;
      --export-srec)
        case $pos in 1) _r40_files "$_r40_prom_exts" ;; 2) _r40_files "$_r40_srec_exts" ;; esac ;;
      --export-bin)
        case $pos in 1) _r40_files "$_r40_prom_exts" ;; 2) _r40_files "$_r40_bin_exts" ;; esac ;;
      --export-hex)
        case $pos in 1) _r40_files "$_r40_prom_exts" ;; 2) _r40_files "$_r40_hex_exts" ;; esac ;;
      --import-bin)
        case $pos in
          1) _r40_files "$_r40_bin_exts" ;;
          2) _r40_files "r40" ;;
          3) _r40_values "$_r40_sizes" ;;
        esac ;;
      --program | --verify) [ "$pos" -eq 1 ] && _r40_files "$_r40_prom_exts" ;;
      --read-chip)
        case $pos in
          1) _r40_files "r40" ;;
          2) _r40_values "$_r40_sizes" ;;
        esac ;;
      --export-csv) [ "$pos" -eq 1 ] && _r40_files "$_r40_prom_exts" ;;
      --apply-csv | --replace-csv)
        case $pos in
          1) _r40_files "$_r40_prom_exts" ;;
          2) _r40_files "$_r40_plan_exts" ;;
          3) _r40_files "r40" ;;
        esac ;;
      --new)
        case $pos in
          1) _r40_values "$_r40_types" ;;
          2) _r40_add $_r40_spacings ;;
          3) _r40_values "$_r40_new_sizes" ;;
          4) _r40_files "r40" ;;
        esac ;;
    esac
  fi
  # What bash leaves in front of the piece it replaces is taken off each reply.
  if [ -n "$_r40_lead" ]; then
    _r40_dequote "$_r40_lead"
    local i
    # (in either case: a value typed in lower case comes back in upper case)
    for i in "${!COMPREPLY[@]}"; do
      [[ ${COMPREPLY[i]^^} == "${REPLY^^}"* ]] && COMPREPLY[i]=${COMPREPLY[i]:${#REPLY}}
    done
  fi
  return 0
}

complete -F _r40 r40
