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

-- How long a session lasts: a working day from its login at most, and while no
-- connection of it is alive, two hours from its last use (a login, a connection
-- opened again, a write).
create function session_ended(t login_tokens) returns boolean
language sql stable set search_path = public, pg_temp as $$
    select t.issued < clock_timestamp() - interval '12 hours'
           or (t.used < clock_timestamp() - interval '2 hours'
               and not exists (select 1 from session_backends b
                               where b.token = t.digest and b.pid <> pg_backend_pid()
                                 and exists (select 1 from pg_stat_get_activity(b.pid) a where a.pid = b.pid)));
$$;

-- The token of this connection's session, as the last login or restored
-- session on it recorded.
create function session_token() returns bytea
language sql stable security definer set search_path = public, pg_temp as $$
    select b.token from session_backends b
    where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true);
$$;

-- Stores a user's password (bcrypt, cost 10) with its digest; an empty one
-- leaves the user without a password. Refuses a password another user holds:
-- the login knows users by their password alone. Every other session of the
-- user ends with the old password: its token restores nobody and its
-- connections lose the user (the session that makes the change goes on).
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
    -- As dear as a password check, so the refusal below is no fast way to guess.
    perform crypt(password, gen_salt('bf', 10));
    if exists (select 1 from user_passwords p where p.digest = keyed and p.user_id <> target) then
        raise exception using errcode = 'unique_violation',
                              message = 'Этот пароль уже используется, введите другой!';
    end if;
    insert into user_passwords (user_id, hash, digest)
    values (target, crypt(password, gen_salt('bf', 10)), keyed)
    on conflict (user_id) do update set hash = excluded.hash, digest = excluded.digest;
    update users set pass = '***' where id = target;
    perform end_sessions_of(target);
end;
$$;

-- Ends the user's sessions but the one of this connection.
create function end_sessions_of(target integer) returns void
language sql security definer set search_path = public, pg_temp as $$
    delete from login_tokens t where t.user_id = target and t.digest is distinct from session_token();
$$;

-- The user of this connection, as the last login or restored session on it
-- recorded; NULL when nobody is logged in here, or when the session is older
-- than a working day (by the clock, not by when a transaction began).
create function logged_user_id() returns integer
language sql stable security definer set search_path = public, pg_temp as $$
    select b.user_id from session_backends b join login_tokens t on t.digest = b.token
    where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true)
      and t.issued >= clock_timestamp() - interval '12 hours';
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

-- Whether this connection's session drew the receipt number for the person: a
-- number drawn goes to the first person a receipt gives it to, and stays theirs.
create function drawn_for(number integer, person integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    -- Only a receipt's own trigger gives a number away: a client calling this
    -- alone would free its draws of the bound on those given to nothing.
    if pg_trigger_depth() = 0 then
        return false;
    end if;
    if exists (select 1 from drawn_receipt_numbers d
               where d.token = session_token() and d.num = number and d.person = drawn_for.person) then
        return true;
    end if;
    update drawn_receipt_numbers d set person = drawn_for.person
    where d.ctid = (select x.ctid from drawn_receipt_numbers x
                    where x.token = session_token() and x.num = number and x.person is null limit 1);
    return found;
end;
$$;

-- A session may hold only so many numbers it drew and gave to nothing yet: a
-- loop of draws would leave the numbering full of gaps. The program draws one
-- as it stores a receipt or a person's first stay. (The scripts that load data
-- and the reserved user's sessions of the tests draw as many as they need.)
-- What names the numbers in the refusal.
create function require_few_unused_draws(unused bigint, what text) returns void
language plpgsql stable set search_path = public, pg_temp as $$
declare
    most constant integer := 50;
begin
    if unused >= most and not writes_as_given() then
        raise exception using errcode = 'program_limit_exceeded',
              message = format('В этом сеансе взято %s %s: новый номер не выдан', most, what);
    end if;
end;
$$;

-- A session that writes is in use. Noted at most once a minute, and never
-- waiting for another connection of the session that holds the row.
create function note_session_use() returns void
language sql security definer set search_path = public, pg_temp as $$
    update login_tokens t set used = now()
    where t.digest = (select l.digest from login_tokens l
                      where l.digest = session_token() and l.used < now() - interval '1 minute'
                      for update skip locked);
$$;

-- Records that this connection works for the token's user. Rows of connections
-- that have ended go at the same time.
create function bind_session(token_digest bytea, target integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    nonce text := encode(gen_random_bytes(16), 'hex');
begin
    -- Housekeeping never waits for a connection that holds a row.
    delete from session_backends b
    where b.pid = any(array(select o.pid from session_backends o
                            where o.pid <> pg_backend_pid()
                              and not exists (select 1 from pg_stat_get_activity(o.pid) a where a.pid = o.pid)
                            for update skip locked));
    insert into session_backends (pid, nonce, token, user_id)
    values (pg_backend_pid(), nonce, token_digest, target)
    on conflict (pid) do update set nonce = excluded.nonce, token = excluded.token, user_id = excluded.user_id;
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

-- Issues a token for the user and logs this connection in with it. The session
-- this connection had before ends with all its connections, and so do sessions
-- that have run out.
create function start_session(target integer) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    token text := encode(gen_random_bytes(32), 'hex');
begin
    perform end_session();
    delete from login_tokens t
    where t.digest = any(array(select o.digest from login_tokens o
                               where o.issued < now() - interval '12 hours' for update skip locked));
    insert into login_tokens (digest, user_id) values (digest(token, 'sha256'), target);
    perform bind_session(digest(token, 'sha256'), target);
    return token;
end;
$$;

-- How long a login waits, after this many failed logins within the last minute
-- from this connection and from all: not at all after up to five from the
-- connection (typing slips) and twenty from all, then a second, doubling with
-- each further failure up to 16 seconds.
create function login_delay(mine bigint, everyone bigint) returns double precision
language sql immutable as $$
    select case when n <= 0 then 0 else least(2 ^ (n - 1), 16) end
    from (select greatest(mine - 4, everyone - 19) as n) failures;
$$;

-- A password is checked in two steps, each committed before the next by the
-- procedures login() and verify_password(): the check stands counted (pending)
-- before the password is looked at, and its failure is journalled before the
-- procedure tells it. The steps run only from the procedures, and a check is
-- looked at once only (its mark, a sequence of its own, counts the looks
-- whatever rolls back); a check left pending (cancelled, its connection gone)
-- counts as a failure and is journalled by the next.

-- Refuses a step called but from the procedure: the outermost frame of the
-- call stack, its last line, which no text of a caller's can stand after, is
-- the procedure's own.
create function require_check_procedure(procedure_signature text) returns void
language plpgsql stable set search_path = public, pg_temp as $$
declare
    stack text;
begin
    get diagnostics stack = pg_context;
    if regexp_replace(stack, '^.*\n', '') !~ ('^\S* ?PL/pgSQL (function )?'
                                              || regexp_replace(procedure_signature, '([()])', '\\\1', 'g') || '[ ,]')
    then
        raise exception using errcode = 'insufficient_privilege',
                              message = format('Пароль проверяется только процедурой %s', procedure_signature);
    end if;
end;
$$;

create function check_procedure(purpose text) returns text
language sql immutable as $$
    select case when purpose = 'login' then 'login(text,integer,text)' else 'verify_password(text,boolean)' end;
$$;

-- A check left pending (its second step never committed: cancelled, rolled
-- back, or its connection gone) counts, and is journalled, as a failure.
-- Another connection's check is journalled under the system user 0, not
-- under the user of the connection that finds it left.
create function journal_failed_check(purpose text, mine bigint, everyone bigint, others boolean default false)
returns void
language sql set search_path = public, pg_temp as $$
    insert into audit (date, who, wher, what)
    values (journal_moment(), case when others then 0 end, 'login',
            format(case when purpose = 'recheck'
                        then 'Неверный пароль при повторной проверке (попыток за минуту: %s с этого подключения, %s всего)'
                        else 'Неудачный вход в систему (попыток за минуту: %s с этого подключения, %s всего)'
                   end, mine, everyone));
$$;

-- The first step: housekeeping, then this connection's check recorded as
-- pending, with its mark.
create function begin_password_check(purpose text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    left_pending record;
    mark record;
    key bigint;
begin
    perform require_check_procedure(check_procedure(purpose));
    key := nextval('password_check_keys');
    -- Old failures go, and pending checks never finished become failures, but
    -- never waiting for a connection that holds them (only the procedures,
    -- which commit at once, hold them).
    delete from login_failures f
    where f.ctid = any(array(select o.ctid from login_failures o
                             where o.moment < now() - interval '1 hour' and not o.pending
                             for update skip locked));
    for left_pending in
        update login_failures f set pending = false
        where f.ctid = any(array(
            select o.ctid from login_failures o
            where o.pending and (o.backend = pg_backend_pid() or o.moment < now() - interval '1 minute'
                                 or not exists (select 1 from pg_stat_get_activity(o.backend) a where a.pid = o.backend))
            for update skip locked))
        returning f.purpose, f.backend <> pg_backend_pid() as others
    loop
        perform journal_failed_check(left_pending.purpose, 1, 1, left_pending.others);
    end loop;
    -- The marks of checks no longer pending.
    for mark in
        select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace
        where n.nspname = 'password_check_marks' and c.relkind = 'S'
          and not exists (select 1 from login_failures f where f.pending and 'c' || f.mark = c.relname)
    loop
        execute format('drop sequence if exists password_check_marks.%I', mark.relname);
    end loop;
    execute format('create sequence password_check_marks.%I', 'c' || key);
    insert into login_failures (backend, pending, purpose, xact, mark)
    values (pg_backend_pid(), true, purpose, txid_current(), key);
end;
$$;

-- The second step: waits while guessing goes on, compares, and settles the
-- check: a failure stays counted and is journalled, a found holder's check goes
-- and, for the login, the holder's session starts. The digest finds the login's
-- candidate, the logged user is the re-check's, and the bcrypt hash confirms
-- it; a password nobody holds costs the same bcrypt work.
create function end_password_check(password text, purpose text)
returns table (holder integer, token text)
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    check_row tid;
    check_mark bigint;
    stored text;
    mine bigint;
    everyone bigint;
begin
    perform require_check_procedure(check_procedure(purpose));
    select f.ctid, f.mark into check_row, check_mark from login_failures f
    where f.backend = pg_backend_pid() and f.pending and f.purpose = end_password_check.purpose
      and f.xact <> txid_current();
    if check_row is null
       or nextval(format('password_check_marks.%I', 'c' || check_mark)::regclass) <> 1 then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Пароль проверяется только процедурой, которая учла проверку, и один раз';
    end if;
    select count(*) filter (where f.backend = pg_backend_pid()), count(*) into mine, everyone
    from login_failures f
    where f.moment > now() - interval '1 minute' and f.ctid <> check_row;
    perform pg_sleep(login_delay(mine, everyone));
    if coalesce(password, '') = '' then
        -- An empty password is no guess: it goes uncounted and unjournalled.
        delete from login_failures f where f.ctid = check_row;
        return;
    end if;
    if purpose = 'login' then
        select p.user_id, p.hash into holder, stored
        from user_passwords p
        where p.digest = password_digest(password) and p.user_id <> 0;
    else
        select p.user_id, p.hash into holder, stored from user_passwords p where p.user_id = logged_user_id();
    end if;
    if crypt(password, coalesce(stored, gen_salt('bf', 10))) is distinct from stored then
        update login_failures f set pending = false where f.ctid = check_row;
        perform journal_failed_check(purpose, mine + 1, everyone + 1);
        return;
    end if;
    delete from login_failures f where f.ctid = check_row;
    if purpose = 'login' then
        token := start_session(holder);
    else
        perform note_session_use();
    end if;
    return next;
end;
$$;

-- The login: the one user other than the reserved user 0 whose password this
-- is, with the token that restores the session later; NULLs when nobody holds
-- it, and then this connection keeps the user it had. Called as a statement of
-- its own (CALL), outside any transaction block.
create procedure login(password text, inout user_id integer default null, inout token text default null)
language plpgsql as $$
begin
    commit;
    perform public.begin_password_check('login');
    commit;
    select c.holder, c.token into user_id, token from public.end_password_check(password, 'login') c;
    commit;
end;
$$;

-- Logs this connection in again with a token an earlier login issued: the
-- token's user, or NULL (and nobody) when the token is unknown or has ended.
create function resume_session(token text) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    found_user integer;
begin
    select t.user_id into found_user from login_tokens t
    where t.digest = digest(token, 'sha256') and not session_ended(t);
    if found_user is null then
        perform unbind_session();
        return null;
    end if;
    perform bind_session(digest(token, 'sha256'), found_user);
    return found_user;
end;
$$;

-- Ends the session of this connection: its token no longer restores it, and no
-- connection of it has a user any more.
create function end_session() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    delete from login_tokens t
    using session_backends b
    where b.pid = pg_backend_pid() and b.nonce = current_setting('divivored.session', true)
      and t.digest = b.token;
    perform unbind_session();
end;
$$;

-- The re-check: whether the password is the logged user's own. Called as a
-- statement of its own (CALL), outside any transaction block.
create procedure verify_password(password text, inout ok boolean default null)
language plpgsql as $$
declare
    holder integer;
begin
    commit;
    perform public.begin_password_check('recheck');
    commit;
    select c.holder into holder from public.end_password_check(password, 'recheck') c;
    ok := holder is not null and holder = public.logged_user_id();
    commit;
end;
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
    insert into users (fio, pass, position, rv, rv_0, tu)
    values (create_user.fio, null, create_user.position, create_user.rv, create_user.rv_0, create_user.tu)
    returning id into created;
    perform store_password(created, password);
    perform init_permissions_for_user(created);
    return created;
end;
$$;

-- An empty password leaves the stored one as it is.
create function update_user(target integer, fio text, password text, "position" text, rv integer,
                            rv_0 integer, tu integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['users']);
    update users u
    set fio = update_user.fio, position = update_user.position, rv = update_user.rv, rv_0 = update_user.rv_0,
        tu = update_user.tu
    where u.id = target and u.id <> 0;
    if found and coalesce(password, '') <> '' then
        perform store_password(target, password);
    end if;
end;
$$;

create function delete_user(target integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['users']);
    delete from users where id = target and id <> 0;
end;
$$;

-- Whether a user other than the given one holds the password.
create function password_in_use(password text, except_user integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['users']);
    -- As dear as a password check, so the answer is no fast way to guess.
    perform crypt(coalesce(password, ''), gen_salt('bf', 10));
    return coalesce(password, '') <> '' and exists (
        select 1 from user_passwords p
        where p.digest = password_digest(password) and p.user_id <> except_user);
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
