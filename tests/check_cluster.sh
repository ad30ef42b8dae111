#!/usr/bin/env bash
# db/cluster as another local user or a power cut would try it, on throwaway checkouts that hold a
# copy of the script and the schema: the password shows in no process, the cluster's files are
# private from their first byte, the working cluster is durable, long and odd paths work (databases
# made there too), a killed server starts again once what it left has ended (and names what has not, with the
# command that ends it), commands run beside each other without breaking each other, a start ends a client of
# the login that holds the login's role and ends beside one that changes it again and again, a command given
# another port refuses and moves nothing, a server with a process that does not end still stops, and a cluster
# whose folder is gone is reported, never rebuilt. The throwaway
# clusters run on the port after DIVIVORED_PGPORT (./test's own cluster), so no cluster of the
# suites or of ./run is touched.
set -uo pipefail

source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
bindir=/usr/lib/postgresql/15/bin
export DIVIVORED_PGPORT=$(( ${DIVIVORED_PGPORT:-25433} + 1 ))
unset DIVIVORED_CLUSTER DIVIVORED_PGPASSWORD
private=$(getent passwd postgres | cut -d: -f6)/divivored
scratch=$(mktemp -d /tmp/check-cluster.XXXXXX)
chmod 755 "$scratch"
mkdir -m 755 "$scratch/open"
mkdir -m 700 "$scratch/closed"
failures=0
checkouts=()
# The processes the cases start beside the clusters (holders of a killed server, clients), each as its number
# and its start: none outlives the check, and none writes to its output, which the test runner waits on.
helpers=()

# Every chmod and chown db/cluster runs is written down: modes are read after the fact, and a
# file made private only after it was written would look the same then.
shims=$scratch/shims
mkdir -m 755 "$shims"
for tool in chmod chown; do
    printf '#!/bin/sh\necho "%s $*" >> %s/calls\nexec /bin/%s "$@"\n' "$tool" "$shims" "$tool" > "$shims/$tool"
    chmod 755 "$shims/$tool"
done
touch "$shims/calls"
chmod 666 "$shims/calls"

# When the process started, in the system's ticks; nothing when there is no such process.
started() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    set -- $stat
    echo "${20}"
}

helper() { helpers+=("$1:$(started "$1")"); }

cleanup() {
    local entry kind checkout name
    # Only a process still the one started here: its number may belong to another by now.
    for entry in "${helpers[@]}"; do
        [ "$(started "${entry%%:*}")" != "${entry#*:}" ] || kill -KILL "${entry%%:*}" 2>/dev/null
    done
    for entry in "${checkouts[@]}"; do
        kind=${entry%%:*}
        checkout=${entry#*:}
        DIVIVORED_CLUSTER=$kind "$checkout/db/cluster" stop >/dev/null 2>&1
        name=$(printf %s "$checkout" | sha256sum | cut -c1-16)
        rm -rf "$private/$name" "$private/$name.socket" "$private/$name-test" "$private/$name-test.socket"
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap "exit 1" INT TERM

# A check ended from outside (its runner's timeout kills it) leaves its clusters running on the port, which
# this run needs: those of throwaway checkouts on the port are stopped first.
while IFS= read -r pidfile; do
    [ "$(sed -n 4p "$pidfile" 2>/dev/null)" != "$DIVIVORED_PGPORT" ] ||
        runuser -u postgres -- "$bindir/pg_ctl" -D "$(dirname "$pidfile")" -m immediate -w stop >/dev/null 2>&1
done < <(find /tmp -maxdepth 1 -name 'check-cluster.*' -exec find {} -path '*/data/postmaster.pid' \; 2>/dev/null
         find "$private" -maxdepth 3 -path '*/data/postmaster.pid' 2>/dev/null)

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
    return 1
}

# The files that /proc shows the text read from stdin in: command lines and environments.
holders() { grep -lsFf - /proc/[0-9]*/cmdline /proc/[0-9]*/environ; }

# Whether a psql process runs whose command line holds the text.
psql_runs() {
    local file
    for file in $(grep -lsF "$1" /proc/[0-9]*/cmdline); do
        [[ $(tr '\0' '\n' 2>/dev/null < "$file" | head -n 1) == */psql ]] && return 0
    done
    return 1
}

cluster() { DIVIVORED_CLUSTER=$kind "$checkout/db/cluster" "$@"; }

create() {
    checkout=$scratch/$reach/$folder
    while [ "$(printf %s "$checkout" | wc -c)" -lt "$length" ]; do checkout+="/the office's copy"; done
    checkouts+=("$kind:$checkout")
    link=$checkout/.cluster
    [ "$kind" = work ] || link+=-$kind
    mkdir -p "$checkout/db"
    cp -r "$source_root/db/cluster" "$source_root/db/schema" "$source_root/db/demo.sql" "$checkout/db/"
    : > "$shims/calls"
    local output
    output=$(umask 000; PATH=$shims:$PATH cluster start 2>&1) || fail "does not start: $output"
}

where_it_lives() {
    local expected=$link
    if [ "$reach" = closed ]; then
        [ -L "$link" ] || fail "no link to the cluster in $link" || return
        expected=$private/$(printf %s "$checkout" | sha256sum | cut -c1-16)
        [ "$kind" = work ] || expected+=-$kind
    fi
    dir=$(readlink -f "$link")
    [ "$dir" = "$expected" ] || fail "the cluster lives in $dir instead of $expected"
}

private_from_creation() {
    local file expected
    for file in "" /password /program-password /pgpass /log; do
        expected="postgres 600"
        [ -z "$file" ] && expected="postgres 700"
        [ "$(stat -c '%U %a' "$dir$file")" = "$expected" ] || fail "$dir$file is $(stat -c '%U %a' "$dir$file")"
    done
    [ ! -s "$shims/calls" ] || fail "modes and owners were changed after creation: $(tr '\n' ';' < "$shims/calls")"
}

durability() {
    local settings
    settings=$(cluster psql -d postgres -tAc "select string_agg(setting, ' ' order by name) from pg_settings
                                              where name in ('fsync', 'full_page_writes', 'synchronous_commit')")
    [ "$settings" = "$fsync $fsync $fsync" ] || fail "fsync, full_page_writes, synchronous_commit are $settings"
}

password_hidden() {
    local password control seen marker client waited=0
    password=$(cluster password)
    [ -n "$password" ] || fail "no password" || return

    # The scan finds a password that is there.
    (export CHECK_CLUSTER_SECRET=$password; exec sleep 60) >/dev/null 2>&1 &
    control=$!
    helper "$control"
    until grep -qa '^sleep' "/proc/$control/cmdline" 2>/dev/null; do sleep 0.05; done
    seen=$(printf '%s\n' "$password" | holders)
    kill "$control"
    wait "$control" 2>/dev/null
    [[ $seen == *"/proc/$control/environ"* ]] || fail "the scan misses a password in an environment" || return

    marker=check-cluster-$$-$RANDOM
    # Long enough for the scan to finish on a busy machine.
    cluster psql -d postgres -tAc "select pg_sleep(8) as \"$marker\"" >/dev/null 2>&1 &
    client=$!
    helper "$client"
    until psql_runs "$marker"; do
        sleep 0.1
        (( ++waited < 200 )) || fail "psql never ran" || return
    done
    seen=$(printf '%s\n' "$password" | holders)
    psql_runs "$marker" || fail "psql ended before the scan did" || return
    wait "$client" || fail "the psql call failed" || return
    [ -z "$seen" ] || fail "the password shows in $seen"
}

# The working database with its demo data and the tests' template are made on the cluster's socket,
# wherever the length of the checkout's path puts it.
databases_made() {
    local output
    output=$(cluster ensure 2>&1) || fail "ensure fails: $output" || return
    [[ $output != *ЗАМЕЧАНИЕ* && $output != *NOTICE* ]] || fail "ensure passes the server's notices on: $output"
    [ "$(cluster psql -tAc "select count(*) > 0 from ph_person")" = t ] || fail "ensure loaded no demo data"
    output=$(cluster template 2>&1) || fail "template fails: $output" || return
    [ "$(cluster psql -d divivored_template -tAc "select datistemplate from pg_database
                                                  where datname = current_database()")" = t ] ||
        fail "the template is not marked as one"
}

# A cluster linked from an older checkout into the temp folder moves out while it is there, and is
# reported, never rebuilt, once a boot emptied it. One in the checkout is reported when its data go.
gone_is_reported() {
    local output old=$scratch/divivored-cluster.old gone
    if [ -L "$link" ]; then
        cluster psql -d postgres -c "create table kept as select 42 as answer" || fail "cannot write" || return
        cluster stop >/dev/null
        mv "$dir" "$old"
        ln -sfn "$old" "$link"
        output=$(cluster start 2>&1) || fail "a cluster in the temp folder does not start: $output" || return
        [ "$(readlink -f "$link")" = "$dir" ] && [ ! -e "$old" ] ||
            fail "the cluster stayed in the temp folder: $output" || return
        [ "$(cluster psql -d postgres -tAc "select answer from kept")" = 42 ] || fail "the data did not move along"
        cluster stop >/dev/null
        mv "$dir" "$old"
        ln -sfn "$old" "$link"
        rm -rf "$old"
        gone=$old
    else
        cluster stop >/dev/null
        rm -rf "$dir/data"
        gone=$dir
    fi
    if output=$(cluster start 2>&1); then
        fail "started again after its folder was removed: $output"
        return
    fi
    [[ $output == *"$gone"* ]] || fail "the message does not name $gone: $output"
    [ ! -e "$old" ] && [ ! -e "$dir/data" ] || fail "a new cluster was made: $output"
    ! cluster status >/dev/null 2>&1 || fail "a cluster runs"
}

# The state of a process as the system reads it (S, R, Z for a zombie…); empty when there is none.
state_of() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    echo "${stat%% *}"
}

# A server killed with all its processes (a power cut, kill -9) leaves its lock file behind, naming a
# process that is a zombie while its parent has yet to collect it, or another program's once that
# program took its number: neither is taken for a running server, and the cluster starts again.
killed_server_is_told() {
    local row pm holder other output waited
    for row in "a zombie" "another program's"; do
        cluster stop >/dev/null
        # Started by hand beside a process that collects none of its children: killed, it stays a zombie.
        (runuser -u postgres -- env -i sh -c 'cd "$1" && { "$2/postgres" -D data & exec sleep 300; }' \
            sh "$dir" "$bindir" >/dev/null 2>&1 &)
        waited=0
        until cluster status >/dev/null 2>&1 && cluster psql -d postgres -tAc "select 1" >/dev/null 2>&1; do
            sleep 0.1
            (( ++waited < 300 )) || fail "$row: the server started by hand never answered" || return
        done
        pm=$(head -n 1 "$dir/data/postmaster.pid")
        holder=$(cut -d ' ' -f 4 < "/proc/$pm/stat")
        helper "$holder"
        kill -KILL "$pm"
        waited=0
        until [ "$(state_of "$pm")" = Z ]; do
            sleep 0.05
            (( ++waited < 200 )) || fail "$row: the killed server is no zombie" || return
        done
        other=
        if [ "$row" != "a zombie" ]; then
            other=$(sleep 300 >/dev/null 2>&1 & echo $!)
            helper "$other"
            runuser -u postgres -- sed -i "1s/.*/$other/" "$dir/data/postmaster.pid"
        fi
        if cluster status >/dev/null 2>&1; then
            fail "$row: the killed server is reported running"
        elif ! output=$(cluster start 2>&1); then
            fail "$row: does not start again: $output"
        else
            [ "$(cluster psql -d postgres -tAc "select 1")" = 1 ] || fail "$row: the server started again does not answer"
        fi
        kill "$holder" ${other:+"$other"} 2>/dev/null
    done
}

# A client's statement that runs for ten minutes, and its process of the server, stopped: it ends at no request
# until it is let go (as a statement deep in a library that never looks, such as libxml's). Sets client and
# backend.
stopped_client() {
    local marker process waited=0
    marker=check-cluster-$$-$RANDOM
    cluster psql -d postgres -tAc "select pg_sleep(600) as \"$marker\"" >/dev/null 2>&1 &
    client=$!
    helper "$client"
    # Its process: once the client runs, the one process of the server that runs a statement for a client on the
    # socket.
    until psql_runs "$marker" &&
          backend=$(for process in /proc/[0-9]*; do
                        [ ! "$process/cwd" -ef "$dir/data" ] ||
                            ! grep -qa '\[local\] SELECT' "$process/cmdline" 2>/dev/null || echo "${process#/proc/}"
                    done) && [ -n "$backend" ]; do
        sleep 0.1
        (( ++waited < 3000 )) || fail "$1: the client's process never ran" || return
    done
    helper "$backend"
    kill -STOP "$backend"
}

# A server killed while one of its processes was just starting (forked after the kill listed the rest; here a
# client's process, stopped until the case lets it go) leaves that process holding the cluster's folder and
# shared memory: start waits for it and names it meanwhile, and starts once it has ended; one that stays past
# the wait is named in the failure, and the cluster starts once it is gone.
leftover_is_waited_for() {
    local row client backend pm process waited log=$scratch/start.out starter
    for row in "ends while start waits" "stays past the wait"; do
        stopped_client "$row" || return
        # The server first, so that it forks nothing more, then every other process working in its folder.
        pm=$(head -n 1 "$dir/data/postmaster.pid")
        kill -KILL "$pm"
        for process in /proc/[0-9]*; do
            [ "${process#/proc/}" = "$backend" ] || [ ! "$process/cwd" -ef "$dir/data" ] ||
                kill -KILL "${process#/proc/}" 2>/dev/null
        done
        cluster start > "$log" 2>&1 &
        starter=$!
        helper "$starter"
        waited=0
        until grep -q " $backend (" "$log"; do
            sleep 0.1
            (( ++waited < 600 )) || break
        done
        grep -q " $backend (" "$log" || fail "$row: start did not name the process left while waiting: $(< "$log")"
        if [ "$row" = "ends while start waits" ]; then
            # Let go, it finds its server gone and ends.
            kill -CONT "$backend"
            wait "$starter" || fail "$row: does not start once the process ended: $(< "$log")"
        else
            if wait "$starter"; then
                fail "$row: started beside the process left: $(< "$log")"
            else
                [[ $(< "$log") == *"still hold $dir/data"*" $backend ("*"kill -KILL $backend;"* ]] ||
                    fail "$row: the failure does not name the process and the command that ends it: $(< "$log")"
            fi
            kill -KILL "$backend"
            cluster start > "$log" 2>&1 || fail "$row: does not start once the process is gone: $(< "$log")"
        fi
        [[ $(< "$log") != *"another server might be running"* ]] ||
            fail "$row: the start passes pg_ctl's warning of the lock file left on: $(< "$log")"
        [ "$(cluster psql -d postgres -tAc "select 1")" = 1 ] || fail "$row: the server started again does not answer"
        wait "$client" 2>/dev/null
    done
}

# A fast stop waits for every process of the server to end: one that does not end when asked would hold the
# server up for good. After its minute the server stops at once, says so, and starts again.
stop_beside_a_process_that_does_not_end() {
    local client backend output
    stopped_client "a process that does not end" || return
    output=$(cluster stop 2>&1) || fail "does not stop beside a process that does not end: $output" || return
    [[ $output == *"stopping it immediately"* ]] || fail "the stop does not say that it stopped at once: $output"
    ! cluster status >/dev/null 2>&1 || fail "the server runs after the stop: $output"
    output=$(cluster start 2>&1) || fail "does not start after a stop at once: $output" || return
    [ "$(cluster psql -d postgres -tAc "select 1")" = 1 ] || fail "the server started again does not answer"
    wait "$client" 2>/dev/null
}

# A client of the program's login that changed its own role in a transaction it keeps open holds the role's row:
# a start on the running cluster, which sets the login up, ends that client's process once it has held the row a
# few seconds, and ends well; the login opens with its password afterwards.
setup_beside_a_holder() {
    local password holder output waited=0
    password=$(cluster program-password)
    (PGPASSWORD=$password exec "$bindir/psql" -X -q -w \
        "host=127.0.0.1 port=$DIVIVORED_PGPORT dbname=postgres user=divivored_app" \
        -c "set idle_in_transaction_session_timeout = 0" -c "begin" \
        -c "alter role divivored_app password 'the holder''s own'" -c "select pg_sleep(600)" >/dev/null 2>&1) &
    holder=$!
    helper "$holder"
    until [ "$(cluster psql -d postgres -tAc "select count(*) from pg_locks l join pg_roles r on r.rolname = 'divivored_app'
                                                 join pg_stat_activity a on a.pid = l.pid and a.usesysid = r.oid
                                                 where l.locktype = 'transactionid'")" -gt 0 ]; do
        sleep 0.1
        (( ++waited < 600 )) || fail "the holder never held its role's row" || return
    done
    output=$(cluster start 2>&1) || fail "start beside the holder fails: $output" || return
    [[ $output == *"of divivored_app has held the table pg_authid for 5 seconds"* ]] ||
        fail "start does not say that it ended the holder: $output"
    wait "$holder" 2>/dev/null
    [ "$(PGPASSWORD=$password "$bindir/psql" -X -q -w -tAc "select 1" \
        "host=127.0.0.1 port=$DIVIVORED_PGPORT dbname=postgres user=divivored_app")" = 1 ] ||
        fail "the login does not open with its password after the start"
}

# A client of the program's login that changes its own role again and again from sessions that come and go, each
# change short (none held for 5 seconds) and begun, by their turns at a table they lock, as the one before commits:
# the set-up of the login at a start, which changes the role too, meets one at each try, and still ends well. The
# login opens with its password afterwards.
start_beside_a_churn() {
    local password change stop=$scratch/churn-stop output i churners=() waited=0
    password=$(cluster program-password)
    change="begin; lock table regions in exclusive mode; alter role divivored_app password '$password';
            alter role divivored_app set work_mem = '4MB'; select pg_sleep(0.8); commit"
    rm -f "$stop"
    for i in 1 2 3; do
        (while [ ! -e "$stop" ]; do
            PGPASSWORD=$password "$bindir/psql" -X -q -w \
                "host=127.0.0.1 port=$DIVIVORED_PGPORT dbname=divivored user=divivored_app" \
                -c "$change" -c "$change" -c "$change" >/dev/null 2>&1
         done) &
        churners+=($!)
        helper $!
        sleep 0.3
    done
    until [ "$(cluster psql -d postgres -tAc "select count(*) from pg_stat_activity
                                             where usename = 'divivored_app' and wait_event = 'PgSleep'")" -gt 0 ]; do
        sleep 0.1
        (( ++waited < 600 )) || fail "the role never changed" || break
    done
    output=$(cluster start 2>&1) || fail "start beside the churn fails: $output"
    touch "$stop"
    wait "${churners[@]}" 2>/dev/null
    cluster psql -d postgres -c "alter role divivored_app reset work_mem" >/dev/null
    [ "$(PGPASSWORD=$password "$bindir/psql" -X -q -w -tAc "select 1" \
        "host=127.0.0.1 port=$DIVIVORED_PGPORT dbname=postgres user=divivored_app")" = 1 ] ||
        fail "the login does not open with its password after the start"
}

# A command given another port than the cluster's own (the variable forgotten or mistyped) refuses, naming both,
# and moves nothing: the cluster running, and stopped (its settings keep its port for the next start).
another_port_refused() {
    local other=$((DIVIVORED_PGPORT + 2)) state command output said
    for state in running stopped; do
        said="runs on port $DIVIVORED_PGPORT, not on $other: give DIVIVORED_PGPORT=$DIVIVORED_PGPORT"
        if [ "$state" = stopped ]; then
            cluster stop >/dev/null
            said="is set to port $DIVIVORED_PGPORT, not to $other: give DIVIVORED_PGPORT=$DIVIVORED_PGPORT"
        fi
        for command in status stop start ensure psql dump port; do
            if output=$(DIVIVORED_PGPORT=$other cluster "$command" < /dev/null 2>&1); then
                fail "$state: $command on port $other ran: $output"
            elif [[ $output != *"$said"* ]]; then
                fail "$state: $command on port $other says: $output"
            fi
        done
        if [ "$state" = running ]; then
            [ "$(cluster psql -d postgres -tAc "show port")" = "$DIVIVORED_PGPORT" ] || fail "running: it moved"
        else
            ! cluster status >/dev/null 2>&1 || fail "stopped: it started"
        fi
    done
    output=$(cluster start 2>&1) || fail "does not start on its own port: $output" || return
    [ "$(cluster psql -d postgres -tAc "show port")" = "$DIVIVORED_PGPORT" ] || fail "started on another port"
}

# A server whose main process is stopped takes no connection: every command refuses at once, naming the process
# and the way on, and none waits on it; let go on, the server serves as before.
main_process_stopped() {
    local pm command output said
    cluster start >/dev/null || { fail "main process stopped: does not start"; return; }
    pm=$(head -n 1 "$dir/data/postmaster.pid")
    said="the server's main process $pm is stopped"
    kill -STOP "$pm"
    for command in status stop start ensure dump; do
        if output=$(timeout 60 env DIVIVORED_CLUSTER="$kind" "$checkout/db/cluster" "$command" < /dev/null 2>&1); then
            fail "main process stopped: $command ran: $output"
        elif [[ $output != *"$said"* ]]; then
            fail "main process stopped: $command says: $output"
        fi
    done
    kill -CONT "$pm"
    [ "$(cluster psql -d postgres -tAc "select 1")" = 1 ] || fail "main process let go on: the server does not answer"
}

# Commands beside each other: two starts of the stopped cluster and two psql clients at once. The starts
# start it once between them and set the login up one after the other; a client starts nothing and sets
# nothing up: it runs on the cluster, or says it is stopped (or the server that it is starting).
in_company() {
    local output out=$scratch/company i pids=() commands=(start start psql psql)
    cluster stop >/dev/null
    output=$(cluster psql -d postgres -tAc "select 1" 2>&1) && fail "psql ran on a stopped cluster: $output"
    [[ $output == *"the cluster is stopped"* ]] || fail "psql on a stopped cluster says: $output"
    ! cluster status >/dev/null 2>&1 || fail "psql started the cluster" || return
    for i in 0 1 2 3; do
        if [ "${commands[i]}" = start ]; then
            cluster start > "$out.$i" 2>&1 &
        else
            cluster psql -d postgres -tAc "select 1" > "$out.$i" 2>&1 &
        fi
        pids+=($!)
    done
    for i in 0 1 2 3; do
        wait "${pids[i]}" || echo "exit status $?" >> "$out.$i"
        output=$(< "$out.$i")
        case ${commands[i]} in
            start) [[ $output != *"exit status"* ]] || fail "a start beside others failed: $output" ;;
            psql) [[ $output == 1 || $output == *"the cluster is stopped"* || $output == *запускается* ||
                     $output == *"starting up"* ]] || fail "a psql beside the starts: $output" ;;
        esac
    done
    [ "$(cluster psql -d postgres -tAc "select 1")" = 1 ] || fail "the cluster does not answer after the starts"
}

# case | who can reach the checkout | its folder | at least this many bytes of path | cluster | fsync
cases="in a home folder the postgres user cannot enter|closed|office|0|work|on
150 characters with spaces, quotes and a comma|open|it's the office, \"main\" copy|150|work|on
quotes, a dollar and a backslash in a short path|open|it's \"odd\" \$HOME \\d|0|test|off"

while IFS='|' read -r -u 3 case_name reach folder length kind fsync; do
    echo "case: $case_name"
    create || continue
    where_it_lives || continue
    private_from_creation
    durability
    password_hidden
    databases_made
    killed_server_is_told
    # Once: it waits out the bound of start.
    [ "$kind" != test ] ||
        { in_company; setup_beside_a_holder; start_beside_a_churn; another_port_refused; main_process_stopped; leftover_is_waited_for
          stop_beside_a_process_that_does_not_end; }
    gone_is_reported
done 3<<< "$cases"

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all cases passed"
