#!/usr/bin/env bash
# ./run and bench/run on the working cluster of a throwaway checkout, as on the office's server machine:
# at their end they stop only a cluster they started, and never the office's server, whose host rules
# they keep; bench/run (which refuses before it builds), db/cluster reset and template and db/generate do not
# run on the office's server, and leave it stopped when it is. A server started before its address was up is told,
# and restarted by prepare once the address is up (refused before, the server untouched); a start waits for the
# address, and status for the start; an address the machine no longer has is dropped. db/office --help ends well. The checkout holds the
# scripts and the schema; its build is left out (its setup and its program only say that they ran), so no display
# is needed. Its cluster runs on the port after DIVIVORED_PGPORT, as db/cluster's check does (never at once).
set -uo pipefail

source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
export DIVIVORED_PGPORT=$(( ${DIVIVORED_PGPORT:-25433} + 1 ))
unset DIVIVORED_CLUSTER DIVIVORED_PGPASSWORD DIVIVORED_PROGRAM_DATABASES
private=$(getent passwd postgres | cut -d: -f6)/divivored
scratch=$(mktemp -d /tmp/check-run.XXXXXX)
chmod 755 "$scratch"
checkout=$scratch/office
failures=0

# An address of this machine that the cases take away and bring back, as a network does at boot.
address=198.18.$((DIVIVORED_PGPORT / 256 % 256)).$((DIVIVORED_PGPORT % 256))
address_added=

cleanup() {
    "$checkout/db/cluster" stop >/dev/null 2>&1
    [ -z "$address_added" ] || ip addr del "$address/32" dev lo 2>/dev/null
    local name
    name=$(printf %s "$checkout" | sha256sum | cut -c1-16)
    rm -rf "$private/$name" "$private/$name.socket" "$scratch"
}
trap cleanup EXIT
trap "exit 1" INT TERM

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

mkdir -p "$checkout/db" "$checkout/bench" "$checkout/build"
cp -r "$source_root/db/cluster" "$source_root/db/office" "$source_root/db/generate" "$source_root/db/schema" \
    "$source_root/db/demo.sql" "$checkout/db/"
cp "$source_root/run" "$checkout/"
cp "$source_root/bench/run" "$checkout/bench/"
printf '#!/bin/sh\necho ran > "$(dirname "$0")/setup-ran"\n' > "$checkout/setup"
printf '#!/bin/sh\necho ran > program-ran\n' > "$checkout/build/DiviVored"
chmod 755 "$checkout" "$checkout/setup" "$checkout/build/DiviVored"
# The program is started as on a desk with a display; the settings go to the scratch folder.
export DISPLAY=:check XDG_CONFIG_HOME=$scratch/config

cluster() { "$checkout/db/cluster" "$@"; }

# The lines that admit the program's login in the server's host rules, each as "type address [mask]".
login_rules() {
    cluster psql -d postgres -tAc "select concat_ws(' ', type, address, netmask) from pg_hba_file_rules
        where 'divivored_app' = any(user_name) and auth_method = 'scram-sha-256' order by line_number"
}

# Whether a command at work in the background writes the text into its output file within a minute.
written() {
    local attempt
    for attempt in $(seq 600); do
        grep -q "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# What would make or fill a database refuses the office's server, saying why.
office_server_refused() {
    for command in reset template; do
        output=$(cluster "$command" 2>&1) && fail "db/cluster $command ran on the office's server: $output"
        [[ $output == *"is the office's server"* ]] || fail "db/cluster $command does not say why it stops: $output"
    done
    output=$("$checkout/db/generate" 2>&1) && fail "db/generate ran on the office's server: $output"
    [[ $output == *"is the office's server"* ]] || fail "db/generate does not say why it stops: $output"
}

# case | the command | the cluster before it | db/office prepare before it | the cluster after it
cases="a cluster ./run started, of this machine alone|run|stopped||stopped
a cluster that ran before ./run|run|running||running
the office's server, which ./run started|run|stopped|127.0.0.2 --network 10.9.8.0/24|running
bench/run on the office's server, stopped|bench/run|stopped||stopped
bench/run on the office's server|bench/run|running||running"

while IFS='|' read -r -u 3 case_name command before prepare after; do
    echo "case: $case_name"
    if [ -n "$prepare" ]; then
        output=$("$checkout/db/office" prepare $prepare 2>&1) || { fail "prepare fails: $output"; continue; }
    fi
    # The login's host rules as they stood, to be kept.
    rules=$(cluster status >/dev/null 2>&1 && login_rules)
    if [ "$before" = running ]; then
        cluster start >/dev/null || { fail "does not start"; continue; }
        [ -n "$rules" ] || rules=$(login_rules)
    else
        cluster stop >/dev/null 2>&1
    fi
    rm -f "$checkout/program-ran" "$checkout/setup-ran"
    status=0
    output=$("$checkout/$command" 2>&1) || status=$?
    if [ "$command" = run ]; then
        [ "$status" = 0 ] && [ -f "$checkout/program-ran" ] || fail "./run did not run the program: $output"
    else
        [ "$status" != 0 ] || fail "bench/run ran on the office's server: $output"
        [[ $output == *"is the office's server"* ]] || fail "bench/run does not say why it stops: $output"
        [ ! -f "$checkout/setup-ran" ] || fail "bench/run built before it refused the office's server"
    fi
    if cluster status >/dev/null 2>&1; then now=running; else now=stopped; fi
    [ "$now" = "$after" ] || fail "the cluster is $now after $command, not $after: $output"
    [ "$now" = running ] || continue
    if [ -n "$prepare" ]; then
        # The administrator's networks, this machine's besides.
        [ "$(login_rules)" = "$(printf '%s\n' 'hostssl samehost' 'hostssl 10.9.8.0 255.255.255.0')" ] ||
            fail "the login's host rules after $command: $(login_rules)"
    fi
    [ -z "$rules" ] || [ "$(login_rules)" = "$rules" ] ||
        fail "$command changed the login's host rules from $rules to $(login_rules)"
    benches=$(cluster psql -d postgres -tAc "select count(*) from pg_database where datname like 'divivored_bench%'")
    [ "$benches" = 0 ] || fail "a benchmark's database was made"
done 3<<< "$cases"

# The office's server as the last case left it, its rule narrowed by hand: ./run keeps it, db/office status
# tells it as it stands, and neither of db/cluster's rebuilding commands runs there.
case_name="the office's server narrowed by hand"
cluster start >/dev/null || fail "does not start"
hba=$(cluster psql -d postgres -tAc "show hba_file")
# Written over in place: the file stays the server's own.
narrowing=$(sed 's|^\(hostssl divivored divivored_app\) 10\.9\.8\.0/24 |\1 10.9.7.0/24 |' "$hba") &&
    printf '%s\n' "$narrowing" > "$hba"
cluster psql -d postgres -tAc "select pg_reload_conf()" >/dev/null
narrowed=$(printf '%s\n' 'hostssl samehost' 'hostssl 10.9.7.0 255.255.255.0')
[ "$(login_rules)" = "$narrowed" ] || fail "the rule narrowed by hand is not in force: $(login_rules)"
output=$("$checkout/run" 2>&1) || fail "./run fails: $output"
[ "$(login_rules)" = "$narrowed" ] || fail "./run changed the rules narrowed by hand to $(login_rules)"
output=$("$checkout/db/office" status 2>&1)
[[ $output == *"admitted from this machine and 10.9.7.0/24 over TLS with scram" ]] || fail "status misstates the rules: $output"
persons=$(cluster psql -d divivored -tAc "select count(*) from ph_person")
office_server_refused
[ "$(cluster psql -d divivored -tAc "select count(*) from ph_person")" = "$persons" ] ||
    fail "the office's persons changed"
[ "$(cluster psql -d postgres -tAc "select count(*) from pg_database where datname = 'divivored_template'")" = 0 ] ||
    fail "a template was made on the office's server"
# Prepared again with no address named, it gives the workstations the address it serves them on.
output=$("$checkout/db/office" prepare 2>&1) || fail "prepare fails: $output"
[[ $output == *"address      127.0.0.2:$DIVIVORED_PGPORT"* && $output != *"127.0.0.1:"* ]] ||
    fail "prepare names another address for the workstations: $output"

# Stopped by its administrator, the office's server is told from its settings, and stays stopped.
case_name="the office's server, stopped"
cluster stop >/dev/null
output=$("$checkout/db/office" status 2>&1)
[ $? = 4 ] && [[ $output == *"the office's server is stopped"* ]] || fail "status says: $output"
office_server_refused
! cluster status >/dev/null || fail "the office's server was started"

# Its address not up when it started (here started by hand, as a start that waited in vain leaves it): it
# listens without it, which status and start tell, until prepare restarts it once the address is up.
case_name="an address not up when the office's server started"
told() {
    output=$("$checkout/db/office" status 2>&1)
    local status=$?
    [ "$status" = "$1" ] && [[ $output == *"listens on $2;"* ]] || fail "status ($status) says: $output"
}
if ! ip addr add "$address/32" dev lo 2>/dev/null; then
    echo "skipped: no address can be added to this machine ($address)"
else
    address_added=1
    output=$("$checkout/db/office" prepare "$address" 2>&1) || fail "prepare fails: $output"
    cluster stop >/dev/null
    ip addr del "$address/32" dev lo
    data=$(readlink -f "$checkout/.cluster")
    runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$data/data" -l "$data/log" -w start >/dev/null
    told 4 127.0.0.1,127.0.0.2
    [[ $output == *"does not listen on $address, as it is set to"*"db/cluster stop && db/cluster start"* ]] ||
        fail "status does not name the address and the remedy: $output"
    output=$(cluster start 2>&1) || fail "start fails: $output"
    [[ $output == *"already running on 127.0.0.1,127.0.0.2, port"*"does not listen on $address"* ]] ||
        fail "start on the server does not say so: $output"
    # Without the address up, prepare refuses before it restarts anything, and says how to drop the address.
    server=$(head -n 1 "$data/data/postmaster.pid")
    output=$("$checkout/db/office" prepare 2>&1) && fail "prepare runs without its address up: $output"
    [[ $output == *"$address is not up on this machine"*"alter system set listen_addresses = '127.0.0.1,127.0.0.2'"* ]] ||
        fail "prepare does not name the address and the way out: $output"
    [ "$(head -n 1 "$data/data/postmaster.pid")" = "$server" ] || fail "prepare restarted the server"
    ip addr add "$address/32" dev lo
    told 4 127.0.0.1,127.0.0.2
    output=$("$checkout/db/office" prepare 2>&1) || fail "prepare fails: $output"
    [[ $output == *"restarting the server"* ]] || fail "prepare did not restart the server: $output"
    told 0 "127.0.0.1,127.0.0.2,$address"

    # A start waits for the address to be up.
    case_name="a start before the office's address is up"
    cluster stop >/dev/null
    ip addr del "$address/32" dev lo
    cluster start > "$scratch/start" 2>&1 &
    starter=$!
    written "$scratch/start" "waiting for $address" || fail "start does not wait for the address: $(< "$scratch/start")"
    # Status meanwhile waits for the start, and tells the server it started.
    "$checkout/db/office" status > "$scratch/status" 2>&1 &
    teller=$!
    written "$scratch/status" "waiting for another command" ||
        fail "status does not wait for the start: $(< "$scratch/status")"
    ip addr add "$address/32" dev lo
    wait "$starter" || fail "start fails: $(< "$scratch/start")"
    [[ $(< "$scratch/start") == *"running on 127.0.0.1,127.0.0.2,$address, port"* ]] ||
        fail "start did not listen on the address: $(< "$scratch/start")"
    wait "$teller" && [[ $(< "$scratch/status") == *"listens on 127.0.0.1,127.0.0.2,$address;"* ]] ||
        fail "status during the start says: $(< "$scratch/status")"
    told 0 "127.0.0.1,127.0.0.2,$address"

    # The machine no longer has the address: dropped from the server's as the runbook says, it is waited for no
    # more, and prepare leaves the server as it is.
    case_name="an address the machine no longer has"
    ip addr del "$address/32" dev lo
    cluster psql -d postgres -c "alter system set listen_addresses = '127.0.0.1,127.0.0.2'" >/dev/null ||
        fail "the address cannot be dropped"
    output=$({ cluster stop && cluster start; } 2>&1) || fail "the restart fails: $output"
    [[ $output != *"waiting for"* ]] || fail "start still waits for the address: $output"
    told 0 127.0.0.1,127.0.0.2
    output=$("$checkout/db/office" prepare 2>&1) || fail "prepare fails: $output"
    [[ $output != *"restarting the server"* ]] || fail "prepare restarted the server: $output"
fi

# Asked for its usage, db/office prints it and ends well; a wrong command is refused.
case_name="db/office --help"
output=$("$checkout/db/office" --help 2>/dev/null) || fail "exits with $? on --help"
[[ $output == *"db/office restore FILE"* ]] || fail "--help prints no usage on its output: $output"
[[ $output == *"3: not the office's; 4: the office's"* ]] || fail "--help does not give status's exit statuses: $output"
"$checkout/db/office" --bogus >/dev/null 2>&1 && fail "a wrong option is taken"

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all cases passed"
