-- Who works on a connection, what the user may change, and the users' own
-- rows. The program's login reads these tables only through the functions
-- below (90_privileges.sql takes its direct access away), and nothing it sends
-- names a user: the server knows the user from the login it checked itself.
-- The functions run as their owner (security definer) with a fixed search path.

-- The keyed digest by which a typed password finds its one holder. The key
-- never leaves the server; without it no password can be looked up or stored.
create function password_digest(password text) returns bytea
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    secret bytea;
begin
    select k.key into secret from password_digest_key k;
    if secret is null then
        raise exception 'Ключ паролей базы данных (password_digest_key) не заполнен';
    end if;
    return hmac(convert_to(password, 'UTF8'), secret, 'sha256');
end;
$$;

-- Whether the connection is the superuser's own: the scripts that load the
-- schema, the demo and generated data. The setting follows the session's login,
-- not the owner of a function it runs, and the program's login cannot change it.
create function superuser_session() returns boolean
language sql stable as $$
    select current_setting('is_superuser') = 'on';
$$;

-- Whether the backend of that pid that started then still runs. The server's
-- reading of its processes is taken anew: within one transaction it would
-- otherwise stay as it was at its first use, and a connection opened since
-- would look gone.
create function backend_alive(backend integer, started timestamptz) returns boolean
language plpgsql volatile set search_path = public, pg_temp as $$
begin
    perform pg_catalog.pg_stat_clear_snapshot();
    return exists (select 1 from pg_catalog.pg_stat_get_activity(backend) a
                   where a.pid = backend and a.backend_start = started);
end;
$$;

-- Whether the session of the token was ended: by itself, or with its user's
-- sessions (session_revocations). Read on every check of the session's user,
-- for the one token: its statement planned once per connection (a statement
-- of SQL is planned at each call), and its table named in full.
create function session_revoked(t public.login_tokens) returns boolean
language plpgsql stable as $$
begin
    return exists (select 1 from public.session_revocations r where r.token = t.digest)
           or exists (select 1 from public.session_revocations r
                      where r.token is null and r.user_id = t.user_id and r.moment > t.issued
                        and r.spared is distinct from t.digest);
end;
$$;

-- Whether the token holds under the user's password as it is (p, none when
-- the user has none): the one it was issued under, or the one its own session
-- stored since. The reserved user 0 has none.
create function password_kept(t public.login_tokens, p public.user_passwords) returns boolean
language sql immutable as $$
    select t.user_id = 0 or coalesce(p.password_mark = t.password_mark or p.kept_token = t.digest, false);
$$;

-- How long a session lasts: a working day from its login at most, and while no
-- connection of it is alive, two hours from its last use (a login, a connection
-- opened again, a write); and no longer than until it is ended.
create function session_ended(t login_tokens) returns boolean
language sql set search_path = public, pg_temp as $$
    select t.issued < clock_timestamp() - interval '12 hours'
           or session_revoked(t)
           or not password_kept(t, (select p from user_passwords p where p.user_id = t.user_id))
           or (t.used < clock_timestamp() - interval '2 hours'
               and not exists (select 1 from session_backends b
                               where b.token = t.digest and b.pid <> pg_backend_pid()
                                 and backend_alive(b.pid, b.started)));
$$;


-- The token of this connection's session, as the last login or restored
-- session on it recorded. (Its statement planned once per connection: every
-- write asks for it.)
create function session_token() returns bytea
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
    return (select b.token from session_backends b
            where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true));
end;
$$;

-- Stores a user's password (bcrypt, cost 10) with its digest; an empty one
-- leaves the user without a password. Refuses a password another user holds:
-- the login knows users by their password alone. Every other session of the
-- user ends with the old password: its token restores nobody and its
-- connections lose the user (the session that makes the change goes on, its
-- token kept with the new password).
create function store_password(target integer, password text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    keyed bytea;
begin
    if coalesce(password, '') = '' then
        delete from user_passwords where user_id = target;
        update users set pass = null where id = target;
        perform end_sessions_of(target);
        return;
    end if;
    keyed := password_digest(password);
    -- The refusal below tells that someone holds the password: a guess, counted as one.
    if checked_password_holder(password, 'uniqueness', target) is not null then
        raise exception using errcode = 'unique_violation',
                              message = 'Этот пароль уже используется, введите другой!';
    end if;
    insert into user_passwords (user_id, hash, digest, kept_token)
    values (target, crypt(password, gen_salt('bf', 10)), keyed, session_token())
    on conflict (user_id) do update set hash = excluded.hash, digest = excluded.digest,
                                        kept_token = excluded.kept_token;
    update users set pass = '***' where id = target;
    perform end_sessions_of(target);
end;
$$;

-- Ends the user's sessions but the one of this connection. Their tokens' rows
-- stay as they are (a connection of theirs may hold one in an open transaction):
-- a revocation ends them, and waits for nobody.
create function end_sessions_of(target integer) returns void
language sql security definer set search_path = public, pg_temp as $$
    insert into session_revocations (user_id, spared) values (target, session_token());
$$;

-- The user of this connection, as the last login or restored session on it
-- recorded; NULL when nobody is logged in here, when the session is older than
-- a working day (by the clock, not by when a transaction began), when its
-- user's sessions were ended, or when the password it was issued under changed.
-- Asked several times by every write: the connection's one token is found
-- first and only it is checked, whatever the tokens of others (a statement
-- over all of them, planned anew at each call, cost a write milliseconds).
create function logged_user_id() returns integer
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
    session login_tokens;
    pass user_passwords;
begin
    select t.* into session from session_backends b join login_tokens t on t.digest = b.token
    where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true);
    if session.digest is null or session.issued < clock_timestamp() - interval '12 hours' then
        return null;
    end if;
    select p.* into pass from user_passwords p where p.user_id = session.user_id;
    if session_revoked(session) or not password_kept(session, pass) then
        return null;
    end if;
    return session.user_id;
end;
$$;

-- A change is checked against the rights and sessions as they stand now: in a
-- transaction that reads them as they were when it began (repeatable read,
-- serializable), a right withdrawn or a session ended meanwhile would still
-- count. The program works in read committed, where each statement reads anew.
create function require_fresh_reads() returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    if current_setting('transaction_isolation') <> 'read committed' and not superuser_session() then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Изменения сохраняются только в транзакциях с уровнем изоляции read committed';
    end if;
end;
$$;

-- Who is logged in (the login, the re-check, a session's resumption and end)
-- is decided on what is committed now: a transaction that reads as it was when
-- it began (repeatable read, serializable, an imported snapshot) would find a
-- password or a session that has changed since. In read committed each
-- statement of these procedures reads anew.
create function require_latest_state() returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    if current_setting('transaction_isolation') <> 'read committed' then
        raise exception using errcode = 'insufficient_privilege',
              message = 'Вход в систему и сеанс проверяются только в транзакциях с уровнем изоляции read committed';
    end if;
end;
$$;

-- Refuses what only a logged-in session may do.
create function require_session() returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    perform require_fresh_reads();
    if logged_user_id() is null and not superuser_session() then
        raise exception using errcode = 'insufficient_privilege', message = 'Вход в систему не выполнен';
    end if;
end;
$$;

-- When this connection's session drew the number for the person; none when it
-- did not. A number drawn goes to the first person it is given to, and stays
-- theirs: a draw given to nobody yet is given first (the latest), else the
-- latest the person has answers. The table of the draws names the kind of
-- number (drawn_receipt_numbers, drawn_bill_numbers). Unless `give`, the draw
-- is only looked at: a check that runs before its row is stored (a row an
-- insert then skips, ON CONFLICT, runs it too) gives nothing, and the draw is
-- given once the row holds it (bill_number_given, 75_rights.sql). A receipt's
-- check gives it at once: receipts are written by the server's actions alone,
-- whose statements skip no row.
create function drawn_for(draws regclass, number integer, person integer, give boolean default true)
returns timestamptz
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    drawn timestamptz;
begin
    -- Only the trigger of a receipt or a person gives a number away: a client
    -- calling this alone would free its draws of the bound on those given to nothing.
    if pg_trigger_depth() = 0 then
        return null;
    end if;
    if give then
        execute format('update %1$s d set person = $3 where d.ctid = (select x.ctid from %1$s x'
                       ' where x.token = $1 and x.num = $2 and x.person is null order by x.moment desc limit 1)'
                       ' returning d.moment', draws)
            into drawn using session_token(), number, person;
    else
        execute format('select max(d.moment) from %s d where d.token = $1 and d.num = $2 and d.person is null', draws)
            into drawn using session_token(), number;
    end if;
    if drawn is null then
        execute format('select max(d.moment) from %s d where d.token = $1 and d.num = $2 and d.person = $3', draws)
            into drawn using session_token(), number, person;
    end if;
    return drawn;
end;
$$;

-- A user may hold only so many numbers drawn within a day and given to
-- nothing yet, in however many sessions: a loop of draws would leave the
-- numbering full of gaps and, unbounded, run it out. The program draws one as
-- it stores a receipt or a person's first stay. (The scripts that load data
-- and the reserved user's sessions of the tests draw as many as they need.)
-- What names the numbers in the refusal.
create function require_few_unused_draws(unused bigint, what text) returns void
language plpgsql stable set search_path = public, pg_temp as $$
declare
    most constant integer := 50;
begin
    if unused >= most and not writes_as_given() then
        raise exception using errcode = 'program_limit_exceeded',
              message = format('За сутки взято %s %s: новый номер не выдан', most, what);
    end if;
end;
$$;

-- A session that writes is in use. Noted at most once a minute, and never
-- waiting for another connection of the session that holds the row.
create function note_session_use() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update login_tokens t set used = now()
    where t.digest = (select l.digest from login_tokens l
                      where l.digest = session_token() and l.used < now() - interval '1 minute'
                      for update skip locked);
end;
$$;

-- Records that this connection works for the token's user, in the row of its
-- pid (a row an ended backend of that pid left is taken over).
create function bind_session(token_digest bytea, target integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    nonce text := encode(gen_random_bytes(16), 'hex');
begin
    insert into session_backends (pid, nonce, token, user_id)
    values (pg_backend_pid(), nonce, token_digest, target)
    on conflict (pid) do update set nonce = excluded.nonce, token = excluded.token, user_id = excluded.user_id,
                                    started = excluded.started;
    update login_tokens t set used = now()
    where t.digest = (select l.digest from login_tokens l where l.digest = token_digest for update skip locked);
    perform set_config('divivored.session', nonce, false);
end;
$$;

-- Forgets this connection's user (the token stays for the other connections).
create function unbind_session() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    delete from session_backends where pid = pg_backend_pid();
    perform set_config('divivored.session', '', false);
end;
$$;

-- Ends the session of this connection: its token no longer restores it, and no
-- connection of it has a user any more. Its token's row stays as it is (another
-- connection of the session may hold it): a revocation ends it, and waits for
-- nobody. (end_session, below, is how a client asks for it.)
create function close_session() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into session_revocations (user_id, token)
    select b.user_id, b.token from session_backends b
    where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true);
    perform unbind_session();
end;
$$;

-- Issues a token for the user and logs this connection in with it. The token
-- holds while the password it was issued under does: the mark of the hash the
-- login checked (of the user's current one when none is given). The session
-- this connection had before ends with all its connections.
create function start_session(target integer, password_mark bytea default null) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    token text := encode(gen_random_bytes(32), 'hex');
    mark bytea := coalesce(password_mark, (select p.password_mark from user_passwords p where p.user_id = target));
begin
    perform close_session();
    insert into login_tokens (digest, user_id, password_mark) values (digest(token, 'sha256'), target, mark);
    perform bind_session(digest(token, 'sha256'), target);
    return token;
end;
$$;

-- How long a login waits, after this many failed logins within the last minute
-- from this connection and from all: not at all after up to five from the
-- connection (typing slips) and twenty from all, then a second, doubling with
-- each further failure up to 16 seconds. The doubling stops at the cap before
-- it is computed, so that no count, however large, takes it out of range.
create function login_delay(mine bigint, everyone bigint) returns double precision
language sql immutable as $$
    select case when n <= 0 then 0 else (2 ^ (least(n, 5) - 1))::double precision end
    from (select greatest(mine::numeric - 4, everyone::numeric - 19) as n) failures;
$$;

-- A password is checked by checked_password_holder() below. What a check
-- leaves behind, its count (pending from before the password is looked at) and
-- the journal entry of its failure, is written through a connection of the
-- server's own to this database (dblink, as divivored_checks, on the server's
-- socket, which only the server's processes may use: db/cluster, db/office).
-- That connection commits each step at once, whatever the caller does with its
-- own transaction, and waits for nothing the caller holds. The draws of numbers
-- go the same way, as divivored_draws (50_functions.sql, draw_step below). The
-- login reaches neither dblink nor the steps (90_privileges.sql); the password
-- itself never leaves the caller's connection. A step's statement carries its
-- values in forms that read the same whatever the caller's session has set
-- (DateStyle, IntervalStyle, bytea_output, the float digits): integers and
-- booleans as they are, a date as YYYY-MM-DD, bytes as hex text decoded there.

-- A value of a client library connection string.
create function conninfo_value(value text) returns text
language sql immutable as $$
    select '''' || replace(replace(value, '\', '\\'), '''', '\''') || '''';
$$;

-- The server's own connections are few at a time, and a step waits its turn
-- for one rather than asking the server again and again (each connection the
-- server refused would be a line in its log). Each role has places (advisory
-- locks of this database, which the login cannot take): a step takes one of
-- its role's for as long as its connection is open, in a subtransaction of its
-- own, so that the place goes with the step however the step ends (a cancel, a
-- failure, its caller's transaction left open), and a step that finds them all
-- taken waits in the queue of one, 30 seconds at most. The server opens four
-- fifths as many connections at once as the role admits (db/cluster: 16 of 20
-- for the checks, 32 of 40 for the draws), so that one just closed, which the
-- server may count a moment longer, never has the next refused. A draws'
-- connection kept between its caller's draws holds one of the same places
-- itself, of the first three quarters (draw_link_kept): kept ones and steps
-- together open no more than the places. Nothing is held for a step that the
-- step's caller could keep: a connection a cancel left open is closed by the
-- next step of its caller, and the server ends it by itself once it has stood
-- idle (the role's idle_session_timeout).

-- How many connections of the role the server's steps open at once.
create function server_link_places(role text) returns integer
language sql stable security definer set search_path = public, pg_temp as $$
    select case when r.rolconnlimit < 0 then 32 else greatest(r.rolconnlimit * 4 / 5, 1) end
    from pg_catalog.pg_roles r where r.rolname = role;
$$;

-- How many of them connections kept between steps may hold (the draws'):
-- the first places, three quarters of them; the rest are for steps alone.
create function server_link_kept_places(role text) returns integer
language sql stable as $$
    select case role when 'divivored_draws' then server_link_places(role) * 3 / 4 else 0 end;
$$;

-- The advisory locks' first key of a role's places.
create function server_link_pool(role text) returns integer
language sql immutable as $$
    select case role when 'divivored_checks' then 7403010 else 7403011 end;
$$;

-- Takes one of the role's places, for the caller's current subtransaction: a
-- free one, those that no kept connection takes first, else the turn in the
-- queue of one of those, 30 seconds at most (a kept connection may hold its
-- place for long).
create function server_link_place(role text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    pool integer := server_link_pool(role);
    places integer := server_link_places(role);
    kept integer := least(server_link_kept_places(role), places - 1);
begin
    for place in reverse places..1 loop
        if pg_catalog.pg_try_advisory_xact_lock(pool, place) then
            return;
        end if;
    end loop;
    perform set_config('lock_timeout', '30s', true);
    perform pg_catalog.pg_advisory_xact_lock(pool, kept + 1 + pg_backend_pid() % (places - kept));
exception when lock_not_available then
    raise exception using errcode = 'too_many_connections',
        message = 'Все подключения сервера для проверки паролей и выдачи номеров заняты дольше 30 секунд: '
                  'повторите попытку позже';
end;
$$;

-- Opens the connection of that name as the role (divivored_checks,
-- divivored_draws), its application named after the role and the calling
-- process (end_lost_backend ends it with that process). The place taken, the
-- server refuses it only when others hold the role's connections (another
-- database's steps, on the same server): it is tried again a few times a
-- second then, 30 seconds at most.
create function open_server_link(link text, role text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    -- The socket folder: the first of a list whose entries may stand in double quotes.
    socket text := btrim(substring(current_setting('unix_socket_directories') from '^\s*("(?:[^"]|"")*"|[^,]*)'));
    deadline timestamptz := clock_timestamp() + interval '30 seconds';
begin
    if socket like '"%"' then
        socket := replace(substr(socket, 2, length(socket) - 2), '""', '"');
    end if;
    if coalesce(socket, '') = '' then
        raise exception 'Сервер не принимает подключений через сокет: пароль проверить и номер выдать нельзя';
    end if;
    perform close_server_link(link);
    loop
        begin
            perform server_links.dblink_connect(link,
                format('host=%s port=%s dbname=%s user=%s application_name=%s connect_timeout=10',
                       conninfo_value(socket), conninfo_value(current_setting('port')),
                       conninfo_value(current_database()), conninfo_value(role),
                       conninfo_value(role || ' ' || pg_backend_pid())));
            return;
        exception when sqlclient_unable_to_establish_sqlconnection then
            if clock_timestamp() > deadline then
                raise;
            end if;
        end;
        perform pg_sleep(0.02 + random() * 0.08);
    end loop;
end;
$$;

-- Closes the server's own connection of that name if it is open.
create function close_server_link(link text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if link = any(server_links.dblink_get_connections()) then
        perform server_links.dblink_disconnect(link);
    end if;
end;
$$;

-- Waits until the server's own connection of that name has its next result of
-- the statement sent at `sent` (or its end), 8 seconds from then at most: a step
-- takes a moment, and its role waits for a lock 5 seconds at most (db/cluster),
-- so a process that has not answered by then does not progress (stopped in the
-- kernel or on a disk, say). The connection is closed then, and the step fails
-- under a code of the server's own, DV002: what the process did is not known
-- yet, and it may still do it as it goes on (a draw is asked about by its key:
-- lost_draw). The wait looks at the connection in turns, each of them
-- interruptible, rather than blocking in the client library.
create function server_link_ready(link text, role text, sent timestamptz) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    while server_links.dblink_is_busy(link) = 1 loop
        if clock_timestamp() - sent > interval '8 seconds' then
            perform close_server_link(link);
            raise exception using errcode = 'DV002', message = case role
                when 'divivored_checks' then
                    'Процесс сервера, который проверяет пароли, не ответил за 8 с: пароль не проверен. '
                    'Повторите попытку; если так и останется, администратору нужно выполнить db/office recover'
                else 'Процесс сервера, который выдаёт номера, не ответил за 8 с: выдан ли номер '
                     '(изменён ли счётчик), пока неизвестно'
                end;
        end if;
        -- A step answers within milliseconds: looked at each millisecond at first.
        perform pg_catalog.pg_sleep(case when clock_timestamp() - sent < interval '50 milliseconds'
                                         then 0.001 else 0.01 end);
    end loop;
end;
$$;

-- Whether the connection of that name was lost after the failure just read:
-- the client library tells the loss as one more result.
create function server_link_lost(link text, role text, sent timestamptz) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform server_link_ready(link, role, sent);
    begin
        perform r.value from server_links.dblink_get_result(link) as r(value text);
    exception when others then
        return true;
    end;
    return false;
end;
$$;

-- Sends the statement on the server's own connection of that name (open, as
-- the role) and gives the first column of the one row of its last result, its
-- answer waited for within a bound (server_link_ready). A failure after which
-- the connection was lost fails as that loss (the process ended under the step,
-- or before it), as the client library tells it last.
create function server_link_answer(link text, role text, statement text) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    sent constant timestamptz := clock_timestamp();
    answer text;
    got text;
begin
    if server_links.dblink_send_query(link, statement) <> 1 then
        raise exception using errcode = 'connection_failure',
              message = 'Подключение сервера к самому себе прервалось';
    end if;
    -- One result a statement, then none.
    loop
        perform server_link_ready(link, role, sent);
        begin
            select r.value into got from server_links.dblink_get_result(link) as r(value text);
        exception when others then
            if server_link_lost(link, role, sent) then
                raise exception using errcode = 'connection_failure',
                      message = 'Подключение сервера к самому себе прервалось';
            end if;
            raise;
        end;
        exit when not found;
        answer := got;
    end loop;
    return answer;
end;
$$;

-- Runs the statement on the server's own connection of that name, opened for
-- it as the role under one of the role's places, and gives the first column of
-- its one row. The connection is closed after it, unless `keep` and it took a
-- place of the kept ones (draw_link_kept); the step's own place goes as the
-- step ends, however it ends. One that fails leaves the connection to its
-- caller to close.
create function server_link_step(link text, role text, statement text, keep boolean) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    answer text;
    kept boolean := false;
begin
    begin
        perform server_link_place(role);
        perform open_server_link(link, role);
        if keep then
            kept := server_link_answer(link, role, format('select public.draw_link_kept(%s, %s)::text',
                                                          server_link_pool(role), server_link_kept_places(role)))::boolean;
        end if;
        answer := server_link_answer(link, role, statement);
        if not kept then
            perform close_server_link(link);
        end if;
        -- Undoes the subtransaction, and with it lets the place go (a code no other refusal has).
        raise sqlstate 'DVPLC';
    exception when sqlstate 'DVPLC' then
        null;
    end;
    return answer;
end;
$$;

-- Runs one statement of the password checks on the server's own connection,
-- committed at once, and gives the first column of its one row (a command's
-- status). The connection is open for the step only, and a step cancelled or
-- failed at any point closes it.
create function server_step(statement text) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    answer text;
begin
    begin
        answer := server_link_step('server_link', 'divivored_checks', statement, false);
    exception when others or query_canceled then
        perform close_server_link('server_link');
        raise;
    end;
    return answer;
end;
$$;

-- Runs one step of a draw (or of a change of the receipt counter) on the
-- draws' own connection, committed at once, and gives the first column of its
-- one row. The connection stays open for the caller's connection between its
-- draws, so that a draw costs one round trip on it rather than a connection's
-- start; the draws' role has connections of its own (db/cluster), which no
-- flood of guesses takes, and three quarters of its places at most are kept so
-- (a kept connection holds one of the places itself, draw_link_kept, and lets
-- it go as it ends, however it ends; the rest open for one step, as the checks
-- do), so that held ones never keep a workstation's draw out. The server ends a
-- kept connection that has stood idle for a minute (the role's
-- idle_session_timeout); one idle for 45 seconds is closed here and opened
-- anew, so that no step is sent to a connection the server is ending. A step
-- cancelled or failed at any point closes it; one that lost a kept connection
-- (the server ended it) is sent once more on a new one when `resend` (a draw:
-- had the first run, its number is passed over and counted as drawn). A draw
-- whose connection is lost under it otherwise fails in a sentence for people,
-- not in the client library's words about a statement of the server's; so does
-- one that waited for a lock longer than its role does (the user's turn, the
-- counter row), which only a step whose process stopped holds so long. A step
-- whose process does not answer is given up (server_link_answer).
create function draw_step(statement text, resend boolean) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    answer text;
    kept boolean := draw_link_fresh();
begin
    loop
        begin
            if kept then
                answer := server_link_answer('server_draws', 'divivored_draws', statement);
            else
                answer := server_link_step('server_draws', 'divivored_draws', statement, true);
            end if;
            exit;
        exception when others or query_canceled then
            perform close_server_link('server_draws');
            -- The user's turn or the counter row, held longer than the role waits
            -- for a lock: held by a step whose process does not progress.
            if sqlstate = '55P03' then
                raise exception using errcode = 'DV003', message = format(
                    '%s: нумерацию держит процесс сервера, который выдаёт номера и не отвечает. Повторите '
                    'действие; если так и останется, администратору нужно выполнить db/office recover — она '
                    'завершит остановившийся процесс',
                    case when resend then 'Номер не выдан' else 'Номер следующей квитанции не изменён' end);
            end if;
            if not (kept and resend and (sqlstate like '08%' or sqlstate = 'XX000')) then
                if resend and (sqlstate like '08%' or sqlstate in ('57P01', '57P02', 'XX000')) then
                    raise exception using errcode = 'connection_failure',
                        message = 'Выдача номера на сервере прервалась: номер не выдан. Повторите действие';
                end if;
                raise;
            end if;
            kept := false;
        end;
    end loop;
    if 'server_draws' = any(coalesce(server_links.dblink_get_connections(), '{}')) then
        perform set_config('divivored.draws_link_used', extract(epoch from clock_timestamp())::text, false);
    end if;
    return answer;
end;
$$;

-- On a draws' connection just opened: whether it may stay open between its
-- caller's draws, by one of the kept connections' places (the first of the
-- pool's), which it holds for as long as it lives and lets go as it ends,
-- however it ends. The place its caller holds for the step is another.
create function draw_link_kept(pool integer, places integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    for place in 1..places loop
        if pg_catalog.pg_try_advisory_lock(pool, place) then
            return true;
        end if;
    end loop;
    return false;
end;
$$;

-- Has the commit of the caller's transaction wait for the disk, and so
-- whatever the server committed before it: a commit waits for the disk only
-- when its transaction wrote to the server's log, so this writes a record
-- there (a message of no content), and the wait holds whatever the server's
-- setting.
create function commit_waits_for_disk() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if current_setting('synchronous_commit') = 'off' then
        perform set_config('synchronous_commit', 'local', true);
    end if;
    perform pg_catalog.pg_logical_emit_message(true, 'divivored', '');
end;
$$;

-- On the draws' connection, after a draw's commit, in the same round trip: the
-- number it drew, once a commit of its own, and so the draw's before it, is on
-- disk. Draws at once share one such write to disk, where each held the
-- counter row through its own.
create function drawn_on_disk() returns text
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform commit_waits_for_disk();
    return current_setting('divivored.drawn');
end;
$$;

-- Whether the draws' connection is open and was used within 45 seconds, as the
-- last step on it noted (a step of a transaction later rolled back notes an
-- earlier use, and a value the client sets itself misleads its own draws only);
-- one that is not is closed.
create function draw_link_fresh() returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    used text := current_setting('divivored.draws_link_used', true);
begin
    if not 'server_draws' = any(coalesce(server_links.dblink_get_connections(), '{}')) then
        return false;
    end if;
    if used ~ '^[0-9]{1,12}(\.[0-9]{1,9})?$'
       and used::numeric > extract(epoch from clock_timestamp()) - 45 then
        return true;
    end if;
    perform close_server_link('server_draws');
    return false;
end;
$$;

-- How many failed checks of one purpose each user, and those that named no
-- user all together, whatever their sources, have journalled one by one within
-- a minute; the rest of that minute's are journalled as one entry.
create function failures_journalled_each() returns integer
language sql immutable as $$
    select 3;
$$;

-- What a failed check of the purpose is journalled as.
create function failed_check_text(purpose text) returns text
language sql immutable as $$
    select case purpose
               when 'recheck' then 'Неверный пароль при повторной проверке'
               when 'uniqueness' then 'Проверка, не занят ли пароль другим пользователем'
               else 'Неудачный вход в систему'
           end;
$$;

-- A failed check's journal entry, under the user of the workstation where it
-- was typed, whichever connection settles it (none for a user deleted since:
-- no entry names a user that is gone, and the user's row is held until the
-- entry stands). Only while the user's minute, or for a check that named no
-- user the minute of all such, has had few such (failure_minutes): the others
-- are counted, for failure_minutes_summed. Its source, as login_failures has it.
create function journal_failed_check(purpose text, who integer, mine bigint, everyone bigint, source text)
returns void
language plpgsql set search_path = public, pg_temp as $$
declare
    author integer;
    counted integer;
begin
    select u.id into author from users u where u.id = journal_failed_check.who for key share;
    insert into failure_minutes as f (minute, who, source, purpose, failures)
    values (date_trunc('minute', now()), author, case when author is null then journal_failed_check.source end,
            journal_failed_check.purpose, 1)
    on conflict on constraint failure_minutes_key do update
        set failures = f.failures + 1, other_sources = f.other_sources or f.source is distinct from excluded.source
    returning f.failures into counted;
    if counted > failures_journalled_each() then
        return;
    end if;
    insert into audit (date, who, wher, what)
    values (journal_moment(), author, 'login',
            format('%s (попыток за минуту: %s с этого подключения, %s всего)', failed_check_text(purpose),
                   mine, everyone));
end;
$$;

-- The failed checks of each minute that is over, beyond those journalled one
-- by one, journalled as one entry with their count: under their user, or
-- under none naming their source (the first one's, when there were several).
-- Run by the checks' first step; passes over rows another connection holds.
create function failure_minutes_summed() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    ended record;
begin
    for ended in
        delete from failure_minutes f
        where f.ctid = any(array(select o.ctid from failure_minutes o
                                 where o.minute < date_trunc('minute', now()) for update skip locked))
        returning f.minute, f.who, f.source, f.purpose, f.failures, f.other_sources
    loop
        if ended.failures > failures_journalled_each() then
            insert into audit (date, who, wher, what)
            values (journal_moment(), (select u.id from users u where u.id = ended.who for key share), 'login',
                    format('%s%s: ещё %s за минуту с %s (первые %s записаны по одной)',
                           failed_check_text(ended.purpose),
                           case when ended.who is not null then ''
                                when ended.other_sources
                                    then ' с нескольких адресов (первый — '
                                         || case when ended.source = 'local' then 'сокет сервера'
                                                 else ended.source end || ')'
                                when ended.source = 'local' then ' через сокет сервера'
                                else ' с адреса ' || ended.source end,
                           ended.failures - failures_journalled_each(),
                           to_char(ended.minute at time zone (select z.zone from institution_zone z),
                                   'DD.MM.YYYY HH24:MI'),
                           failures_journalled_each()));
        end if;
    end loop;
end;
$$;

-- Removes what no session needs any more: tokens and revocations older than
-- the longest session, the draws of ended sessions a day after they were
-- drawn, and the settled checks an hour old. Run by the checks' first step, on
-- the server's own connection, so that no caller's transaction keeps the rows
-- it removes; it passes over rows another connection holds. Each removal finds its rows by an index on their
-- moment (measured from the step's start, which an index can be read by) and
-- takes a thousand at most, so that a step costs the same however many the
-- tables hold (a backlog goes over the next steps).
create function sweep_sessions() returns void
language sql security definer set search_path = public, pg_temp as $$
    delete from login_tokens t
    where t.digest = any(array(select o.digest from login_tokens o
                               where o.issued < now() - interval '12 hours'
                               limit 1000 for update skip locked));
    delete from session_revocations r
    where r.ctid = any(array(select o.ctid from session_revocations o
                             where o.moment < now() - interval '12 hours'
                             limit 1000 for update skip locked));
    delete from drawn_receipt_numbers d
    where d.ctid = any(array(select o.ctid from drawn_receipt_numbers o
                             where o.moment < now() - interval '1 day'
                               and not exists (select 1 from login_tokens t where t.digest = o.token)
                             limit 1000 for update skip locked));
    delete from drawn_bill_numbers d
    where d.ctid = any(array(select o.ctid from drawn_bill_numbers o
                             where o.moment < now() - interval '1 day'
                               and not exists (select 1 from login_tokens t where t.digest = o.token)
                             limit 1000 for update skip locked));
    delete from login_failures f
    where f.id = any(array(select o.id from login_failures o
                           where o.moment < now() - interval '1 hour' and not o.pending
                           limit 1000 for update skip locked));
$$;

-- For db/office recover, which ends every session: the draws of ended sessions
-- that nobody needs any more go at once, however many a flood left (the sweep
-- above takes a thousand a check, once their tokens are gone): those a day old,
-- and those given to a person or receipt that no longer holds their number (one
-- deleted since; before a draw was given only to a row stored, one an insert
-- skipped). A draw of the day given to nothing stays: it counts against its
-- user's bound, and its workstation may still ask for it by its key
-- (lost_draw). Rows another connection holds are passed over. It reads the
-- persons and the receipts' papers, so it runs while the login is shut out.
-- One line for each kind of number.
create function clear_ended_draws() returns setof text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    kind record;
    cleared bigint;
    kept bigint;
begin
    for kind in
        select * from (values
            ('drawn_receipt_numbers', 'receipt',
             'exists (select 1 from receipt_papers p where p.num = o.num and p.person = o.person)'),
            ('drawn_bill_numbers', 'bill',
             'exists (select 1 from ph_person p where p.id = o.person and p.bill_num = o.num)')) k(draws, what, held)
    loop
        execute format('with gone as (delete from %1$s d where d.ctid = any(array('
                       '    select o.ctid from %1$s o'
                       '    where not exists (select 1 from login_tokens t where t.digest = o.token'
                       '                      and not session_ended(t))'
                       '      and (o.moment < now() - interval ''1 day'' or (o.person is not null and not %2$s))'
                       '    for update skip locked)) returning 1)'
                       ' select (select count(*) from gone), (select count(*) from %1$s) - (select count(*) from gone)',
                       kind.draws, kind.held)
            into cleared, kept;
        return next format('the %s numbers drawn: cleared %s draws of ended sessions, a day old or given to nothing '
                           'that holds them; kept %s', kind.what, cleared, kept);
    end loop;
end;
$$;

-- The first step, on the checks' connection: housekeeping, then the check
-- recorded as pending, with the checks of the last minute from the caller's
-- connection (backend) and from all before it, and the source it came from.
-- A check left pending (its connection gone, cancelled, or older than any
-- check takes) counts, and is journalled now, as a failure, under the user it
-- named and with the counts it was opened with. Nothing here waits for a row
-- another connection holds.
create function password_check_opened(backend integer, purpose text, who integer, source text,
                                      out id bigint, out mine bigint, out everyone bigint)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    left_pending record;
begin
    perform sweep_sessions();
    perform failure_minutes_summed();
    for left_pending in
        update login_failures f set pending = false
        where f.id = any(array(
            select o.id from login_failures o
            where o.pending
              and (o.backend = password_check_opened.backend or o.moment < now() - interval '1 minute'
                   or not exists (select 1 from pg_stat_get_activity(o.backend) a where a.pid = o.backend))
            for update skip locked))
        returning f.purpose, f.who, f.source, f.mine, f.everyone
    loop
        perform journal_failed_check(left_pending.purpose, left_pending.who, left_pending.mine,
                                     left_pending.everyone, left_pending.source);
    end loop;
    select count(*) filter (where f.backend = password_check_opened.backend), count(*) into mine, everyone
    from login_failures f
    where f.moment > now() - interval '1 minute';
    insert into login_failures (backend, pending, purpose, who, source, mine, everyone)
    values (password_check_opened.backend, true, password_check_opened.purpose, password_check_opened.who,
            coalesce(password_check_opened.source, 'local'), mine + 1, everyone + 1)
    returning login_failures.id into password_check_opened.id;
end;
$$;

-- The second step, on the checks' connection: a failure stays counted and is
-- journalled with the counts it was opened with; a check that found what it
-- looked for goes. The question whether a password is free stays counted
-- whatever it found: its answer is a guess's. Found free, it is not journalled:
-- the store it comes with journals itself.
create procedure password_check_settled(check_id bigint, failed boolean)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    settled record;
begin
    if not failed then
        delete from login_failures f where f.id = check_id and f.pending and f.purpose is distinct from 'uniqueness';
        update login_failures f set pending = false where f.id = check_id and f.pending;
        return;
    end if;
    update login_failures f set pending = false where f.id = check_id and f.pending
    returning f.purpose, f.who, f.source, f.mine, f.everyone into settled;
    if found then
        perform journal_failed_check(settled.purpose, settled.who, settled.mine, settled.everyone, settled.source);
    end if;
end;
$$;

-- Checks a password, counted and slowed down whatever the caller does: first
-- the check stands counted, then it waits while guessing goes on, compares,
-- and is settled before it answers. The user it names:
--   'login':      the one user other than the reserved user 0 whose password it is;
--   'recheck':    the logged user, when it is theirs;
--   'uniqueness': a user other than except_user who holds it (asked as a
--                 user's password is stored); such a question always stays
--                 counted, and fails when someone holds the password.
-- An empty password is no guess: neither counted nor journalled. The bcrypt
-- hash confirms the digest's candidate; a password nobody holds costs the same
-- bcrypt work. The loading scripts and the tests' fixtures (writes_as_given)
-- store users without being counted.
-- With the holder, the mark of the hash it was checked against (start_session).
create function checked_password(password text, purpose text, except_user integer default null,
                                 out holder integer, out mark bytea)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    opened jsonb;
    stored text;
    failed boolean;
    counted boolean := not (purpose = 'uniqueness' and writes_as_given());
begin
    if coalesce(password, '') = '' then
        return;
    end if;
    if counted then
        opened := server_step(format('select to_jsonb(o)::text from public.password_check_opened(%s, %L, %s, %L) o',
                                     pg_backend_pid(), purpose, coalesce(logged_user_id()::text, 'null'),
                                     coalesce(host(inet_client_addr()), 'local')));
        perform pg_sleep(login_delay((opened ->> 'mine')::bigint, (opened ->> 'everyone')::bigint));
    end if;
    if purpose = 'login' then
        select p.user_id, p.hash into holder, stored
        from user_passwords p where p.digest = password_digest(password) and p.user_id <> 0;
    elsif purpose = 'recheck' then
        select p.user_id, p.hash into holder, stored from user_passwords p where p.user_id = logged_user_id();
    else
        select p.user_id, p.hash into holder, stored
        from user_passwords p where p.digest = password_digest(password) and p.user_id is distinct from except_user;
    end if;
    failed := crypt(password, coalesce(stored, gen_salt('bf', 10))) is distinct from stored;
    if counted then
        perform server_step(format('call public.password_check_settled(%s, %L)', opened ->> 'id',
                                   case when purpose = 'uniqueness' then not failed else failed end));
    end if;
    if failed then
        holder := null;
    else
        -- As user_passwords.password_mark has it.
        mark := sha256(stored::bytea);
    end if;
end;
$$;

create function checked_password_holder(password text, purpose text, except_user integer default null)
returns integer
language sql security definer set search_path = public, pg_temp as $$
    select c.holder from checked_password(password, purpose, except_user) c;
$$;

-- The login: the one user other than the reserved user 0 whose password this
-- is, with the token that restores the session later; NULLs when nobody holds
-- it, and then this connection keeps the user it had.
create procedure login(password text, inout user_id integer default null, inout token text default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    checked record;
begin
    perform require_latest_state();
    perform require_no_open_statement();
    select c.holder, c.mark into checked from checked_password(password, 'login') c;
    user_id := checked.holder;
    token := case when user_id is not null then start_session(user_id, checked.mark) end;
end;
$$;

-- The session of a connection changes only between statements: by the
-- procedures here (login, resume_session, end_session), which no query can
-- call, and not while a cursor of the connection holds a statement half run,
-- so a statement writes for one user from its start to its end, and a row that
-- finds nobody is refused (row_writer, 75_rights.sql). The unnamed portal is
-- the call's own.
create function require_no_open_statement() returns void
language plpgsql stable set search_path = public, pg_temp as $$
begin
    if exists (select 1 from pg_catalog.pg_cursors c where c.name <> '') then
        raise exception using errcode = 'invalid_cursor_state',
              message = 'Сеанс меняется только между операторами: сначала закройте открытые курсоры';
    end if;
end;
$$;

-- Logs this connection in again with a token an earlier login issued: the
-- token's user, or NULL (and nobody) when the token is unknown or has ended.
create procedure resume_session(token text, inout user_id integer default null)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform require_latest_state();
    perform require_no_open_statement();
    select t.user_id into resume_session.user_id from login_tokens t
    where t.digest = digest(resume_session.token, 'sha256') and not session_ended(t);
    if resume_session.user_id is null then
        perform unbind_session();
        return;
    end if;
    perform bind_session(digest(resume_session.token, 'sha256'), resume_session.user_id);
end;
$$;

-- Ends the session of this connection: its token no longer restores it, and no
-- connection of it has a user any more.
create procedure end_session()
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform require_latest_state();
    perform require_no_open_statement();
    perform close_session();
end;
$$;

-- The re-check: whether the password is the logged user's own.
create procedure verify_password(password text, inout ok boolean default null)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me integer;
begin
    perform require_latest_state();
    me := logged_user_id();
    ok := me is not null and checked_password_holder(password, 'recheck') is not distinct from me;
    if ok then
        perform note_session_use();
    end if;
end;
$$;

-- Undoes, for this session, every setting planted on its login for later
-- sessions (ALTER ROLE ... SET, which a login may do to itself): each setting a
-- user may change whose value came from the login's defaults takes the value
-- the session would have without them: the database's default, else the
-- server's configuration, else the built-in one. The program runs it as it
-- connects; the settings it relies on it sets itself afterwards. The names of
-- the settings undone.
create function undo_planted_settings() returns text[]
language sql security definer set search_path = pg_catalog, pg_temp as $$
    select coalesce(array_agg(undone.name order by undone.name), '{}')
    from (
        select s.name, set_config(s.name, coalesce(
            (select substr(c, strpos(c, '=') + 1)
             from pg_db_role_setting d cross join unnest(d.setconfig) c
             where d.setrole = 0 and d.setdatabase = (select b.oid from pg_database b where b.datname = current_database())
               and lower(split_part(c, '=', 1)) = lower(s.name)
             limit 1),
            (select f.setting from pg_file_settings f
             where lower(f.name) = lower(s.name) and f.applied
             order by f.seqno desc limit 1),
            s.boot_val, ''), false)
        from pg_settings s
        where s.context = 'user' and s.source in ('user', 'database user')) undone;
$$;

-- Refuses a change unless the logged user may write one of the nodes, naming
-- the right in the error. A superuser's connection where nobody logged in (the
-- scripts that load the schema, the demo and generated data) is not checked.
create function check_write_right(nodes text[]) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    writer integer := logged_user_id();
    wanted text;
begin
    if writer is null and superuser_session() then
        return;
    end if;
    perform require_fresh_reads();
    if writer is not null and exists (
            select 1 from permissions p join permission_nodes n on n.id = p.node
            where p.usr = writer and p.wr and n.node = any(nodes)) then
        perform note_session_use();
        return;
    end if;
    select string_agg(format('«%s» (%s)', coalesce(n.description, w.node), w.node), ' или ' order by w.place)
      into wanted
    from unnest(nodes) with ordinality w(node, place)
    left join permission_nodes n on n.node = w.node;
    if writer is null then
        raise exception using errcode = 'insufficient_privilege',
                              message = format('Вход в систему не выполнен: нет права на запись %s', wanted);
    end if;
    raise exception using errcode = 'insufficient_privilege',
                          message = format('Нет права на запись %s', wanted);
end;
$$;

-- The users window and the rights table: every change needs write on "users".
-- The reserved user 0 is never changed.
create function create_user(fio text, password text, "position" text, rv integer, rv_0 integer, tu integer)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    created integer;
begin
    perform check_write_right(array['users']);
    -- Made with its password's mark, so that its one journal entry shows it.
    insert into users (fio, pass, position, rv, rv_0, tu)
    values (create_user.fio, case when coalesce(password, '') <> '' then '***' end, create_user.position,
            create_user.rv, create_user.rv_0, create_user.tu)
    returning id into created;
    perform store_password(created, password);
    perform init_permissions_for_user(created);
    return created;
end;
$$;

-- An empty password leaves the stored one as it is. The change is journalled
-- here, once, with whether the password changed: the row shows any password as
-- "***", so its text alone cannot tell (users_audit, 70_triggers.sql, journals
-- the users made and removed).
create function update_user(target integer, fio text, password text, "position" text, rv integer,
                            rv_0 integer, tu integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    before users;
    after users;
    changed boolean := false;
begin
    perform check_write_right(array['users']);
    -- Held as the update holds it: the server's own steps that name the user (key share) go on.
    select * into before from users u where u.id = target and u.id <> 0 for no key update;
    if not found then
        return;
    end if;
    update users u
    set fio = update_user.fio, position = update_user.position, rv = update_user.rv, rv_0 = update_user.rv_0,
        tu = update_user.tu
    where u.id = target;
    if coalesce(password, '') <> '' then
        changed := not exists (select 1 from user_passwords p
                               where p.user_id = target and p.digest = password_digest(password));
        perform store_password(target, password);
    end if;
    select * into after from users u where u.id = target;
    insert into audit (date, who, wher, what)
    values (now(), row_writer(), 'users',
            'Изменено: ' || audit_text(before) || ' -> ' || audit_text(after)
            || case when changed then '; пароль изменён' else '' end);
end;
$$;

-- A user the journal names stays, so that no entry loses its author; so does
-- the session's own user, whom the removal's own entry would name.
create function delete_user(target integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['users']);
    if target = logged_user_id() or exists (select 1 from audit a where a.who = target) then
        raise exception using errcode = 'foreign_key_violation',
              message = 'Пользователя нельзя удалить: его имя стоит в журнале аудита';
    end if;
    delete from users where id = target and id <> 0;
    -- Its sessions end with it.
    if found then
        insert into session_revocations (user_id) values (target);
    end if;
end;
$$;

create function set_permission(permission integer, may_read boolean, may_write boolean) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['users']);
    update permissions set rd = may_read, wr = may_write where id = permission;
end;
$$;

-- Binding users to a legal unit is a change of the unit: write on "org_info".
create function bind_user_to_org(org integer, target integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['org_info']);
    insert into user_org_mappings (org_id, user_id) values (org, target);
end;
$$;

create function unbind_user_from_org(org integer, target integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['org_info']);
    delete from user_org_mappings where org_id = org and user_id = target;
end;
$$;

-- The journal's clean-up: every entry stamped before the moment goes, with
-- write on "audit" and never beyond today; the clean-up journals itself.
create function clean_audit(moment timestamp) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    removed integer;
begin
    perform check_write_right(array['audit']);
    if moment is null or moment::date > current_date then
        raise exception using errcode = 'invalid_parameter_value',
                              message = format('Журнал можно очистить только по сегодняшний день, не по %s',
                                               coalesce(to_char(moment, 'DD.MM.YYYY'), 'пустую дату'));
    end if;
    delete from audit where date < moment;
    get diagnostics removed = row_count;
    insert into audit (date, who, wher, what)
    values (now(), logged_user_id(), 'audit',
            format('Очистка журнала: удалены записи до %s, %s шт.', to_char(moment, 'DD.MM.YYYY HH24:MI'), removed));
    return removed;
end;
$$;

-- The removal of one user's entries stamped from `since` up to `until` (a
-- flood's, say), with write on "audit"; the journal's own entries (its
-- clean-ups and refusals, under "audit") and everyone else's stay. With no
-- user, the failed checks that named none (a flood of guesses where nobody
-- logged in) are removed, and nothing else. It journals itself.
create function clean_audit_by_author(author integer, since timestamp, until timestamp) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    removed integer;
begin
    perform check_write_right(array['audit']);
    if since is null or until is null or since >= until then
        raise exception using errcode = 'invalid_parameter_value',
              message = 'Для удаления записей журнала укажите период, начало которого раньше конца';
    end if;
    if author is null then
        delete from audit a where a.who is null and a.wher = 'login' and a.date >= since and a.date < until;
    else
        delete from audit a where a.who = author and a.date >= since and a.date < until
          and a.wher is distinct from 'audit';
    end if;
    get diagnostics removed = row_count;
    insert into audit (date, who, wher, what)
    values (now(), logged_user_id(), 'audit',
            format('%s с %s до %s, %s шт.',
                   case when author is null then 'Удалены записи о неудачных входах без пользователя'
                        else format('Удалены записи пользователя %s «%s»', author,
                                    (select u.fio from users u where u.id = author))
                   end,
                   to_char(since, 'DD.MM.YYYY HH24:MI'), to_char(until, 'DD.MM.YYYY HH24:MI'), removed));
    return removed;
end;
$$;
