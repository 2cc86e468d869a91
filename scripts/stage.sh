# Sourced by scripts/test.sh and .ci/run. `stage NAME COMMAND...` runs one stage of a run,
# printing its name as it starts and the seconds it took as it ends, so that a slow or failing
# stage shows at once in the log.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "=== stage $name"
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "=== stage $name: $((SECONDS - start)) s"
  else
    echo "=== stage $name: $((SECONDS - start)) s, FAILED (status $status)"
  fi
  return "$status"
}
