-- The key each write of the program carries: made by the workstation, kept with
-- its dialog until the write is settled, and stored by the server in the same
-- transaction as what it writes. A write sent again with its key stores nothing
-- and is answered as already stored; after a lost answer the program asks by
-- the key, on any connection and at any later moment: a checkpoint or a restart
-- forgets nothing. The login reads the keys only through the functions below.
--
-- A key names one write, what it writes included: with it stands the digest of
-- the action and the values it was sent with (SHA-256, made by the program from
-- what the user confirmed, or by the action itself from its name and arguments),
-- so that the same key sent again with other values is refused, never answered
-- as stored. A key stands only with a stored write: each entry the transaction
-- journals (or its request of the receipt numbering's change) keeps the keys
-- its write was sent with, two at most (the program's key of a write sent
-- alone, and its action's), the first claimed first; the others are let go as
-- it commits. So no user holds more than two keys a journal entry.
create table write_keys (
    key     uuid primary key,
    user_id integer,
    moment  timestamptz not null default clock_timestamp(),
    result  integer,
    digest  bytea not null,
    -- The transaction that claimed it, and whether a journal entry of that transaction keeps it.
    xact    xid8 not null default pg_catalog.pg_current_xact_id(),
    wrote   boolean not null default false
);
create index write_keys_moment_idx on write_keys (moment);
create index write_keys_xact_idx on write_keys (xact);

-- The refusal of a key sent again with other values: its own code, which the
-- program tells from every other refusal.
create function refuse_other_values() returns void
language plpgsql as $$
begin
    raise exception using errcode = 'DV001',
        message = 'Эта запись уже сохранена с другими данными: первая попытка дошла до сервера, а повтор '
                  'с изменёнными данными ничего не сохранил. Чтобы сохранить изменения, измените '
                  'сохранённую запись.';
end;
$$;

-- Claims the key for the calling transaction with the digest of what the write
-- stores (64 hex digits): true when no write carried it yet (or this
-- transaction claimed it already), so the write goes on; false when one is
-- stored with it and the same digest; refused when one is stored with another
-- (a second claim of a key whose first transaction is still open waits for its
-- end). Keys kept a week are let go, the oldest first by their index, passing
-- over rows another transaction holds.
create function claim_write_key(key uuid, digest text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    cutoff constant timestamptz := clock_timestamp() - interval '7 days';
    held write_keys;
begin
    if key is null then
        raise exception using errcode = 'null_value_not_allowed', message = 'Запись без ключа не принимается';
    end if;
    if digest is null or digest !~ '^[0-9a-f]{64}$' then
        raise exception using errcode = 'invalid_parameter_value',
                              message = 'Ключ записи принимается только с дайджестом её данных (64 шестнадцатеричные цифры)';
    end if;
    -- Only a logged-in session writes, and so claims a key.
    perform require_session();
    delete from write_keys w
    where w.key = any (array(select o.key from write_keys o where o.moment < cutoff
                             order by o.moment limit 100 for update skip locked));
    insert into write_keys (key, user_id, digest) values (claim_write_key.key, logged_user_id(), decode(digest, 'hex'))
    on conflict do nothing;
    if found then
        return true;
    end if;
    select * into held from write_keys w where w.key = claim_write_key.key;
    if held.xact = pg_catalog.pg_current_xact_id() then
        return true;
    end if;
    if held.digest <> decode(digest, 'hex') then
        perform refuse_other_values();
    end if;
    return false;
end;
$$;

-- Keeps two keys of the calling transaction at most, the first it claimed, for
-- a write that stored something: a trigger of the journal's calls it for every
-- entry (write_keys_used_by_row, 75_rights.sql), and so does the receipt numbering's
-- request, whose change is journalled on the server's own connection. Only a
-- trigger calls it (the login may not): alone it would keep keys that stand for nothing.
create function write_keys_used() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if pg_trigger_depth() > 0 then
        update write_keys w set wrote = true
        where w.key = any (array(select o.key from write_keys o
                                 where o.xact = pg_catalog.pg_current_xact_id() and not o.wrote
                                 order by o.moment limit 2));
    end if;
end;
$$;

-- As the transaction that claimed the key commits: a key no journal entry of
-- its transaction kept goes (a claim alone leaves nothing).
create function write_key_kept() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    delete from write_keys w where w.key = new.key and not w.wrote;
    return null;
end;
$$;

create constraint trigger write_keys_kept after insert on write_keys deferrable initially deferred
    for each row execute function write_key_kept();

-- The triggers' call, on the server's rights: the journal's entries
-- (75_rights.sql).
create function write_keys_used_by_row() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform write_keys_used();
    return new;
end;
$$;

-- The receipt numbering's change is made on the server's own connection inside
-- the asking transaction's COMMIT (receipt_number_start_set), and stands
-- whatever the rest of that COMMIT does: the keys of the asking write stand with
-- it here, kept by that step. The asking transaction's own rows of the keys are
-- not yet committed then, and a step that touched them would wait for that
-- transaction, which waits for the step. An hour is kept: a lost answer is asked
-- about as soon as the workstation reaches the server again, and such a key is
-- never sent again (the numbering's compare-and-set refuses a second try).
create table stepped_write_keys (
    key    uuid not null,
    moment timestamptz not null default clock_timestamp()
);
create index stepped_write_keys_key_idx on stepped_write_keys (key);
create index stepped_write_keys_moment_idx on stepped_write_keys (moment);

-- The step's own: keeps the keys, and lets those older than an hour go.
create function keep_stepped_write_keys(keys uuid[]) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    delete from stepped_write_keys s
    where s.ctid = any (array(select o.ctid from stepped_write_keys o
                              where o.moment < clock_timestamp() - interval '1 hour'
                              order by o.moment limit 100 for update skip locked));
    insert into stepped_write_keys (key) select distinct k from unnest(keys) k where k is not null;
end;
$$;

-- A request of the numbering's change keeps the keys of its transaction's write
-- (two at most, the first claimed first) and names them for the step.
alter table receipt_number_starts add column keys uuid[];
create function receipt_number_start_keyed() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform write_keys_used();
    new.keys := array(select w.key from write_keys w where w.xact = pg_catalog.pg_current_xact_id()
                      order by w.moment limit 2);
    return new;
end;
$$;

create trigger receipt_number_starts_keyed before insert on receipt_number_starts
    for each row execute function receipt_number_start_keyed();

-- What the write of the key made (a new row's id), named by the transaction
-- that claimed it; a key of another transaction is left as it is.
create function settle_write_key(key uuid, result integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update write_keys w set result = settle_write_key.result
    where w.key = settle_write_key.key and w.xact = pg_catalog.pg_current_xact_id();
end;
$$;

-- Whether a write with the key is stored, and what it made.
create function write_stored(key uuid, out stored boolean, out result integer)
language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from write_keys w where w.key = write_stored.key)
           or exists (select 1 from stepped_write_keys s where s.key = write_stored.key),
           (select w.result from write_keys w where w.key = write_stored.key);
$$;

-- Whether a key the calling transaction claimed stands with a journal entry of
-- it, and so outlives its commit. A write that changed nothing journals
-- nothing, and its key goes as it commits: whatever becomes of its COMMIT, it
-- changes nothing (the programme import asks before its COMMIT).
create function write_key_kept(key uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
    select coalesce((select w.wrote from write_keys w
                     where w.key = write_key_kept.key and w.xact = pg_catalog.pg_current_xact_id_if_assigned()),
                    false);
$$;

-- What the kernel tells of a server process: its state and what it has done
-- (the fields of /proc/<pid>/stat after its name: CPU time, faults, memory;
-- and of /proc/<pid>/io, the bytes it read and wrote), where the server runs on
-- Linux; none where they cannot be read.
create function backend_progress(backend integer) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    stat text;
    io text;
begin
    begin
        stat := pg_catalog.pg_read_file(format('/proc/%s/stat', backend), 0, 4096, true);
        io := coalesce(pg_catalog.pg_read_file(format('/proc/%s/io', backend), 0, 4096, true), '');
    exception when others then
        io := '';
    end;
    -- The name stands in parentheses and may hold anything: the fields follow its last one.
    return substr(stat, pg_catalog.length(stat) - pg_catalog.strpos(pg_catalog.reverse(stat), ')') + 3) || io;
end;
$$;

-- Whether a process of the caller's login runs a statement that makes no
-- progress the kernel can tell of: stopped (by a signal, a debugger), or held
-- in a wait on a disk (uninterruptible) through which nothing of it has moved
-- for a second. Such a process waits on nothing that ends: the connection
-- watch of the workstation gives its statement up (ConnectionWatch), where a
-- process that runs, sleeps in the server's own waits or reads its way through
-- a long statement goes on. None for a process of another login, or where the
-- kernel cannot be asked.
create function backend_stalled(backend integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    seen text;
begin
    perform pg_catalog.pg_stat_clear_snapshot();
    if not exists (select 1 from pg_catalog.pg_stat_get_activity(backend) a
                   where a.pid = backend
                     and a.usesysid = (select r.oid from pg_catalog.pg_roles r where r.rolname = session_user)) then
        return null;
    end if;
    seen := backend_progress(backend);
    if seen is null then
        return null;
    elsif left(seen, 1) in ('T', 't') then
        return true;
    elsif left(seen, 1) <> 'D' then
        return false;
    end if;
    perform pg_catalog.pg_sleep(1);
    return backend_progress(backend) is not distinct from seen;
end;
$$;

-- Ends the server's own connections a process drew numbers on (open_server_link
-- names them after it), where a draw's step may still go on, and draw: true
-- once they are gone. One asked to end that has not ended within 5 seconds (a
-- process stopped) may still draw as it goes on: false.
create function draw_links_ended(backend integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    link integer;
begin
    perform pg_catalog.pg_stat_clear_snapshot();
    for link in select a.pid from pg_catalog.pg_stat_get_activity(null) a
                where a.usesysid = (select r.oid from pg_catalog.pg_roles r where r.rolname = 'divivored_draws')
                  and a.application_name = 'divivored_draws ' || backend
    loop
        if not (pg_catalog.pg_terminate_backend(link, 5000)
                or not exists (select 1 from pg_catalog.pg_stat_get_activity(link) a where a.pid = link)) then
            return false;
        end if;
    end loop;
    return true;
end;
$$;

-- Settles a server process this session lost (the program's connection, or
-- its import's, whose answer never came): waits up to `patience` milliseconds
-- (ten seconds at most) for its transaction to end, its COMMIT perhaps under
-- way, then ends the process, so that nothing it holds waits for the
-- workstation and a question by the key afterwards reads its last word; and
-- ends the server's own connection it drew numbers on (draw_links_ended), where
-- a draw's step would otherwise go on, and draw, after the process. True once
-- they are gone (or were). Only a process of the caller's own session is
-- touched: one whose record of its session bears the caller's token, of the
-- same login, never the caller's own; any other is refused. A process gone
-- already is no one's: the draws' connection named after it outlives it (a
-- step whose process does not answer, stopped, say), whichever session asks
-- (a new login's, after the old session's end), and is ended all the same.
create function end_lost_backend(backend integer, patience integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    mine constant bytea := session_token();
    deadline constant timestamptz := clock_timestamp()
                                     + least(greatest(coalesce(patience, 0), 0), 10000) * interval '1 millisecond';
    process record;
begin
    perform pg_catalog.pg_stat_clear_snapshot();
    select a.backend_start, a.usesysid into process from pg_catalog.pg_stat_get_activity(backend) a
    where a.pid = backend;
    if found then
        if mine is null or backend = pg_backend_pid()
           or process.usesysid is distinct from (select r.oid from pg_catalog.pg_roles r where r.rolname = session_user)
           or not exists (select 1 from session_backends b
                          where b.pid = backend and b.token = mine and b.started = process.backend_start) then
            raise exception using errcode = 'insufficient_privilege',
                                  message = 'Завершить можно только потерянное подключение своего сеанса';
        end if;
        -- A transaction of it shows its id (backend_xid), whatever the process reports of its activity.
        while clock_timestamp() < deadline
              and exists (select 1 from pg_catalog.pg_stat_get_activity(backend) a
                          where a.pid = backend and a.backend_start = process.backend_start
                            and a.backend_xid is not null)
        loop
            perform pg_catalog.pg_sleep(0.05);
            perform pg_catalog.pg_stat_clear_snapshot();
        end loop;
        -- Gone meanwhile: its pid is no longer its own to end.
        if backend_alive(backend, process.backend_start)
           and not (pg_catalog.pg_terminate_backend(backend, 5000)
                    or not backend_alive(backend, process.backend_start)) then
            return false;
        end if;
    end if;
    return draw_links_ended(backend);
end;
$$;

-- The number of a draw whose answer this session lost (its connection cut under
-- get_new_receipt_number or get_new_bill_number), by the key the workstation
-- gave the draw: the number its user drew under it, in this session or in one
-- ended since (number_drawn_under), or none when none was drawn; not logged in,
-- a refusal, never "none". The lost server process is settled first (end_lost_backend, the
-- caller's own only), and so is the draws' own connection named after it, were
-- that process gone long since: a draw still running on either ends, or draws
-- before the answer, never after it, and "none" comes only once neither is
-- left. A draw whose step the server gave up on the caller's
-- own connection (its process did not answer: server_link_answer) names that
-- connection's process: only the step's is ended then. One that cannot be
-- ended now (stopped) may still draw: not known yet, under the code of such a
-- step (DV002). The workstation keeps the key with the write the number is
-- for, and asks as soon as the server can be reached, however long after the
-- draw: it uses the number rather than draw another.
create function lost_draw(draws regclass, draw uuid, backend integer) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    found_number integer;
begin
    if draws not in ('drawn_receipt_numbers'::regclass, 'drawn_bill_numbers'::regclass) then
        raise exception using errcode = 'invalid_parameter_value', message = 'Нет таких выданных номеров';
    end if;
    -- Not logged in, nothing can be told: the workstation keeps the key for after its login.
    perform require_session();
    if not (case when backend = pg_backend_pid() then draw_links_ended(backend)
                 else end_lost_backend(backend, 0) end) then
        raise exception using errcode = 'DV002',
            message = 'Прерванная выдача номера ещё идёт на сервере, её процесс не отвечает: выдан ли номер, пока '
                      'неизвестно';
    end if;
    found_number := number_drawn_under(draws, draw);
    -- Its step may have ended between its commit and the wait for the disk:
    -- the answer waits for it.
    if found_number is not null then
        perform commit_waits_for_disk();
    end if;
    return found_number;
end;
$$;
