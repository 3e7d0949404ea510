# bash completion for r40: the batch options, and where a file is expected the names with the
# extensions the loader and the options read (in either case) and folders. Self-contained: it
# needs none of the bash-completion package's helpers.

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
_r40_new_sizes="0FFF 1FFF 3FFF 7FFF FFFF"

# COMPREPLY := folders and the files under $1 whose extension is one of $2, any case.
_r40_files() {
  local cur=$1 exts=" $2 " f ext
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur"))
  for f in $(compgen -f -- "$cur"); do
    [ -d "$f" ] && continue
    ext=${f##*.}
    [ "$ext" = "$f" ] && continue
    case "$exts" in *" ${ext,,} "*) COMPREPLY+=("$f") ;; esac
  done
  # Names are quoted as file names, and a folder gets its "/" and no blank after it.
  compopt -o filenames 2>/dev/null
}

_r40() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local first=${COMP_WORDS[1]}
  local options="--plan --info --check --diff --export-srec --export-bin --export-hex --import-bin --export-csv
    --apply-csv --replace-csv --new --program --verify --read-chip --help --version"
  if [ "$COMP_CWORD" -eq 1 ]; then
    case "$cur" in
      -*) COMPREPLY=($(compgen -W "$options" -- "$cur")) ;;
      *) _r40_files "$cur" "$_r40_prom_exts" ;;
    esac
    return 0
  fi
  local pos=$((COMP_CWORD - 1))  # which argument of the option: 1, 2, ...
  case "$first" in
    --plan | --info | --check) _r40_files "$cur" "$_r40_prom_exts" ;;
    --diff) [ "$pos" -le 2 ] && _r40_files "$cur" "$_r40_prom_exts" ;;
    --export-srec)
      case $pos in 1) _r40_files "$cur" "$_r40_prom_exts" ;; 2) _r40_files "$cur" "$_r40_srec_exts" ;; esac ;;
    --export-bin)
      case $pos in 1) _r40_files "$cur" "$_r40_prom_exts" ;; 2) _r40_files "$cur" "$_r40_bin_exts" ;; esac ;;
    --export-hex)
      case $pos in 1) _r40_files "$cur" "$_r40_prom_exts" ;; 2) _r40_files "$cur" "$_r40_hex_exts" ;; esac ;;
    --import-bin)
      case $pos in
        1) _r40_files "$cur" "$_r40_bin_exts" ;;
        2) _r40_files "$cur" "r40" ;;
        3) COMPREPLY=($(compgen -W "$_r40_sizes" -- "${cur^^}")) ;;
      esac ;;
    --program | --verify) [ "$pos" -eq 1 ] && _r40_files "$cur" "$_r40_prom_exts" ;;
    --read-chip) [ "$pos" -eq 1 ] && _r40_files "$cur" "r40" ;;
    --export-csv) [ "$pos" -eq 1 ] && _r40_files "$cur" "$_r40_prom_exts" ;;
    --apply-csv | --replace-csv)
      case $pos in
        1) _r40_files "$cur" "$_r40_prom_exts" ;;
        2) _r40_files "$cur" "$_r40_plan_exts" ;;
        3) _r40_files "$cur" "r40" ;;
      esac ;;
    --new)
      case $pos in
        1) COMPREPLY=($(compgen -W "$_r40_types" -- "${cur^^}")) ;;
        2) COMPREPLY=($(compgen -W "$_r40_spacings" -- "$cur")) ;;
        3) COMPREPLY=($(compgen -W "$_r40_new_sizes" -- "${cur^^}")) ;;
        4) _r40_files "$cur" "r40" ;;
      esac ;;
    *) COMPREPLY=() ;;
  esac
  return 0
}

complete -F _r40 r40
