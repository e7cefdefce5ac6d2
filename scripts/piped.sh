# Sourced by scripts/run and scripts/install-deps.
#
# piped FILTER COMMAND...: runs COMMAND with its output and error output
# through FILTER (a command or function, run without arguments) to this
# standard output, as it comes; returns COMMAND's status, where a pipe
# would return FILTER's. Uses descriptors 3 and 4.
piped() {
    piped_filter=$1
    shift
    exec 4>&1
    piped_status=$( { { piped_s=0; "$@" 2>&1 || piped_s=$?; echo "$piped_s" >&3; } | "$piped_filter" >&4; } 3>&1 )
    exec 4>&-
    return "${piped_status:-1}"
}
