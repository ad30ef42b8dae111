-- Server functions the program calls. Every function the server runs for the
-- program's login names its tables in a fixed schema (a search path of its own,
-- or public. before each name where the planner must put the body in place of
-- the call), so no object of a session's can stand in for them.

-- The server's clock in the institution's zone (institution_zone), whatever
-- zone the session works in: the moment of the write, not of the start of its
-- transaction, which a client may keep open for hours.
create function journal_moment() returns timestamp
language sql volatile set search_path = public, pg_temp as $$
    select clock_timestamp() at time zone (select z.zone from institution_zone z);
$$;

-- An amount as the server's sentences and messages write it: two decimals
-- after a point, no grouping, however large (a to_char mask prints # signs
-- past its digits).
create function money_text(amount numeric) returns text
language sql immutable as $$
    select round(amount, 2)::text;
$$;

-- Gives a new user one row per permission node, with no rights.
create function init_permissions_for_user(user_id integer) returns void
language sql set search_path = public, pg_temp as $$
    insert into permissions (usr, node, rd, wr)
    select user_id, n.id, false, false from permission_nodes n
    on conflict (usr, node) do nothing;
$$;

-- Numbers are drawn in a logged-in session only (55_sessions.sql), by a user
-- who writes persons (a bill number is a person's, a receipt is written with
-- them), and only a few that nothing has yet (require_few_unused_draws). The
-- draw and its record are written by the server's own connection (draw_step)
-- and stand at once, whatever the drawing transaction does: no workstation's
-- open transaction holds the counter for the others, and a draw taken back is
-- counted all the same, so no loop of draws runs a numbering out. A number
-- drawn for a receipt or person that is then not stored is not given again.
-- The loading scripts (a superuser's connection where nobody logged in) draw
-- on their own connection.

-- The steps, on the server's own connection: the counter's next number (its one
-- row, whose lock serialises the draws) or the bill sequence's, recorded for
-- the user and session; `bounded` when the user's unused draws count (one
-- user's draws take turns, so that their count is exact, and the counter row
-- is taken only after it). A step reads and writes the server's own tables
-- only, which no client may lock, so it holds the connection and the counter
-- row for a moment and never waits on a client's lock. Its commit does not
-- wait for the disk, so that the next draw takes the counter row at once
-- rather than after this one's write to disk; the number is given once a
-- commit after it is on disk (drawn_on_disk).
create function next_receipt_number() returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    drawn integer;
begin
    update receipt_num set num = num + 1 where num < 2147483647 returning num - 1 into drawn;
    if drawn is null and exists (select 1 from receipt_num) then
        raise exception using errcode = 'check_violation',
            message = 'Номера квитанций кончились: задайте начальный номер заново в окне «Нумерация квитанций»';
    elsif drawn is null then
        raise exception 'Счётчик номеров квитанций (receipt_num) не заполнен';
    end if;
    return drawn;
end;
$$;

create function receipt_number_drawn(who integer, token bytea, bounded boolean, draw uuid) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    drawn integer;
begin
    perform set_config('synchronous_commit', 'off', true);
    if bounded then
        perform pg_advisory_xact_lock(7403001, who);
        perform require_few_unused_draws(unused_receipt_draws(who),
                                         'номеров квитанций, которые ещё не получила ни одна квитанция');
    end if;
    drawn := next_receipt_number();
    insert into drawn_receipt_numbers (num, token, user_id, draw_key) values (drawn, token, who, draw);
    perform set_config('divivored.drawn', drawn::text, false);
    return drawn;
end;
$$;

create function bill_number_drawn(who integer, token bytea, bounded boolean, draw uuid) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    drawn integer;
begin
    perform set_config('synchronous_commit', 'off', true);
    if bounded then
        perform pg_advisory_xact_lock(7403000, who);
        perform require_few_unused_draws(unused_bill_draws(who), 'номеров счетов, которые ещё не получил никто');
    end if;
    -- After its last number the sequence starts again (85_ids.sql): a number a person holds is passed over.
    loop
        drawn := nextval('bill_num_seq')::integer;
        exit when not bill_number_held(drawn);
    end loop;
    insert into drawn_bill_numbers (num, token, user_id, draw_key) values (drawn, token, who, draw);
    perform set_config('divivored.drawn', drawn::text, false);
    return drawn;
end;
$$;

-- Whether a person holds the bill number. The persons are a table a client
-- may lock: a lock held or queued on them is passed over, not waited for, and
-- the number then taken for free (a person given a number held already is
-- refused by the table's unique index).
create function bill_number_held(number integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    lock table ph_person in access share mode nowait;
    return exists (select 1 from ph_person p where p.bill_num = number);
exception when lock_not_available then
    return false;
end;
$$;

-- The user's draws within a day that no receipt or person has taken since they
-- were drawn: the first receipt or person given a drawn number binds the draw
-- (drawn_for, 55_sessions.sql). Draws are counted, not numbers: a number that a
-- receipt had before the counter was set back (a new year) counts as unused
-- when drawn again.
create function unused_receipt_draws(who integer) returns bigint
language sql stable set search_path = public, pg_temp as $$
    select count(*) from drawn_receipt_numbers d
    where d.user_id = who and d.moment > clock_timestamp() - interval '1 day' and d.person is null;
$$;

create function unused_bill_draws(who integer) returns bigint
language sql stable set search_path = public, pg_temp as $$
    select count(*) from drawn_bill_numbers d
    where d.user_id = who and d.moment > clock_timestamp() - interval '1 day' and d.person is null;
$$;

-- A draw: the right and the bound checked here first (a draw refused costs no
-- step), then the step, committed, and the number once on disk, in one round
-- trip (the commit ends the draw's transaction within it; the warning it gives
-- the draws' role does not send). The step's kind of number, and the draw's key.
create function drawn_number(step text, unused bigint, what text, draw uuid) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me integer;
    drawn integer;
begin
    perform check_write_right(array['ph_person']);
    me := logged_user_id();
    perform require_few_unused_draws(unused, what);
    begin
        return draw_step(format('select public.%I(%s, decode(%L, ''hex''), %L, %L::uuid); commit; '
                                'select public.drawn_on_disk()',
                                step, me, encode(session_token(), 'hex'), not writes_as_given(), draw), true)::integer;
    exception when connection_failure then
        -- The step's connection lost after its commit (its process ended as it
        -- waited for the disk) drew all the same: the number is the draw's.
        drawn := number_drawn_under(case step when 'receipt_number_drawn' then 'drawn_receipt_numbers'
                                              else 'drawn_bill_numbers' end, draw);
        if drawn is null then
            raise;
        end if;
        perform commit_waits_for_disk();
        return drawn;
    end;
end;
$$;

-- The number the logged-in user drew under the workstation's key for the draw,
-- in whichever session of theirs (a session ended since, by a recovery, say);
-- none when none was drawn. A draw given to nobody yet passes to the calling
-- session, whose receipt or person may then take it.
create function number_drawn_under(draws regclass, draw uuid) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    found_number integer;
begin
    if draw is null or draws not in ('drawn_receipt_numbers'::regclass, 'drawn_bill_numbers'::regclass) then
        return null;
    end if;
    execute format('update %1$s d set token = $3 where d.ctid = (select x.ctid from %1$s x'
                   ' where x.user_id = $1 and x.draw_key = $2 and x.person is null order by x.moment desc limit 1)'
                   ' and d.token is distinct from $3', draws)
        using logged_user_id(), draw, session_token();
    execute format('select d.num from %s d where d.user_id = $1 and d.draw_key = $2 order by d.moment desc limit 1',
                   draws)
        into found_number
        using logged_user_id(), draw;
    return found_number;
end;
$$;

-- A draw's key is the workstation's: should the answer be lost, the number the
-- draw drew is asked for by it (lost_draw, 57_write_keys.sql).
create function get_new_bill_number(draw uuid default null) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if logged_user_id() is null and superuser_session() then
        return nextval('bill_num_seq')::integer;
    end if;
    return drawn_number('bill_number_drawn', unused_bill_draws(logged_user_id()),
                        'номеров счетов, которые ещё не получил никто', draw);
end;
$$;

-- The counter holds the number the next receipt gets; the program's login
-- changes it only here and in set_receipt_number_start.
create function get_new_receipt_number(draw uuid default null) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if logged_user_id() is null and superuser_session() then
        return next_receipt_number();
    end if;
    return drawn_number('receipt_number_drawn', unused_receipt_draws(logged_user_id()),
                        'номеров квитанций, которые ещё не получила ни одна квитанция', draw);
end;
$$;

-- Sets the number the next receipt gets, but only while the counter still
-- holds the number the user was shown: false when a receipt was drawn or the
-- start set on another workstation meanwhile. The start may be set back, since
-- numbers repeat from year to year. Needs write on "numeration". The change is
-- asked for here and made by the server's own connection as the asking
-- transaction commits (receipt_number_starts): no open transaction holds the
-- counter for the draws, and the change stands exactly when that transaction
-- does, so that a COMMIT whose answer is lost is asked about as any other. (A
-- client that has the check run early, SET CONSTRAINTS, changes the counter
-- then; the server's own entry in the journal names it all the same.) The
-- entry names the user who asked, whoever is logged in at the commit. A start
-- is from 1 to 2 000 000 000 (the dialog's bounds too), so that the draws have
-- room to go on before the integer's end.
create function set_receipt_number_start(new_start integer, shown integer) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform check_write_right(array['numeration']);
    if new_start is null or new_start not between 1 and 2000000000 then
        raise exception using errcode = 'check_violation',
            message = 'Начальный номер квитанции должен быть от 1 до 2000000000!';
    end if;
    if logged_user_id() is null and superuser_session() then
        return receipt_number_start_set(new_start, shown, null, null);
    end if;
    if not exists (select 1 from receipt_num) then
        raise exception 'Счётчик номеров квитанций (receipt_num) не заполнен';
    end if;
    if not exists (select 1 from receipt_num n where n.num = shown) then
        return false;
    end if;
    insert into receipt_number_starts (new_start, shown, asker) values (new_start, shown, row_writer());
    return true;
end;
$$;

-- The step, on the server's own connection: the counter set when it still
-- holds the number shown, journalled there for the user who set it, whatever
-- the asking transaction then does; so the keys of that transaction's write are
-- kept there too (stepped_write_keys), where the question by the key finds them
-- should the rest of its COMMIT be lost.
create function receipt_number_start_set(new_start integer, shown integer, who integer, keys uuid[])
returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update receipt_num set num = new_start where num = shown;
    if found then
        insert into audit (date, who, wher, what)
        values (journal_moment(), who, 'receipt_num (сервер)', format('Изменено: (%s) -> (%s)', shown, new_start));
        perform keep_stepped_write_keys(keys);
        return true;
    end if;
    if not exists (select 1 from receipt_num) then
        raise exception 'Счётчик номеров квитанций (receipt_num) не заполнен';
    end if;
    return false;
end;
$$;

-- As the asking transaction commits: a receipt drawn meanwhile (a moment before
-- the COMMIT) fails it, and nothing is stored.
create function receipt_number_start_applied() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if not draw_step(format('select public.receipt_number_start_set(%s, %s, %s, %s::uuid[])::text',
                            coalesce(new.new_start::text, 'null'), coalesce(new.shown::text, 'null'),
                            coalesce(new.asker::text, 'null'), quote_nullable(new.keys)), false)::boolean then
        raise exception using errcode = 'serialization_failure',
              message = 'Номер следующей квитанции изменён на другом рабочем месте: ничего не сохранено';
    end if;
    delete from receipt_number_starts r where r.ctid = new.ctid;
    return null;
end;
$$;

-- Keeps checkout_terms as the periods say, and rate_terms after it. Writers take
-- turns (see refresh_rate_terms), so two workstations changing periods at once
-- each rebuild from what the other committed. Like the other keepers of the
-- server's own tables below, it runs as its owner: the program's login may not
-- write those tables itself.
create function refresh_checkout_terms() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    lock table rate_terms in share row exclusive mode;
    delete from checkout_terms;
    insert into checkout_terms
    select f.id,
           (select p.start from checkout_formulas_periods p
            where p.formula = f.id and p.type = 'checkout' and p.start is not null
            order by p.id limit 1),
           coalesce(w.types, '{}'), coalesce(w.starts, '{}'), coalesce(w.ends, '{}')
    from checkout_formulas f
    left join lateral (
        select array_agg(p.type order by (p.type = 'hourly') desc, p.start, p.id) as types,
               array_agg(p.start order by (p.type = 'hourly') desc, p.start, p.id) as starts,
               array_agg(p."end" order by (p.type = 'hourly') desc, p.start, p.id) as ends
        from checkout_formulas_periods p
        where p.formula = f.id and p.type in ('hourly', 'half-day')
          and p.start is not null and p."end" is not null) w on true
    where exists (select 1 from checkout_formulas_periods p where p.formula = f.id);
    perform refresh_rate_terms(null);
    return null;
end;
$$;

-- Keeps the rows of rate_terms of the given rates (of every rate for null) as
-- the rates and checkout_terms say. Writers take turns: the lock waits for
-- another writer's commit, and the statement after it reads what was committed,
-- so a rate's row never pairs its costs with periods replaced meanwhile.
create function refresh_rate_terms(rate_ids integer[]) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    lock table rate_terms in share row exclusive mode;
    insert into rate_terms (rate, cost, cost_hour, checkout_hour, window_types, window_starts, window_ends)
    select r.id, coalesce(r.cost, 0), coalesce(r.cost_hour, 0), t.checkout_hour,
           coalesce(t.window_types, '{}'), coalesce(t.window_starts, '{}'), coalesce(t.window_ends, '{}')
    from rates r
    left join checkout_terms t on t.formula = r.formula
    where rate_ids is null or r.id = any(rate_ids)
    on conflict (rate) do update
    set cost = excluded.cost, cost_hour = excluded.cost_hour, checkout_hour = excluded.checkout_hour,
        window_types = excluded.window_types, window_starts = excluded.window_starts,
        window_ends = excluded.window_ends;
end;
$$;

-- The lifetime rule, shared by the counted days and hours and by the sum.
-- H is the start of the formula's checkout period (12:00 without one). A day
-- runs from one H to the next: a stay counts every such day it touches. When
-- check-out falls after H, the part of the check-out day after H is charged
-- by the formula's window it falls in: an hourly window in whole hours
-- (rounded up), a half-day window as half a day (reported as 12 hours), and
-- as a full day when no window holds it. A stay within one calendar day is
-- charged by the hour. The sum is days × daily cost + hours × hourly cost, a
-- half-day window costing half a day.
-- Under a rate, the terms and costs are the rate's row of rate_terms; under a
-- formula alone (rate_id null), its row of checkout_terms and no costs. The
-- look-up and the rule are one function: a re-pricing runs it for every stay
-- of a rate or formula, and a second call per stay made that a fifth slower.
create function accommodation_charge(dat_in timestamp, dat_out timestamp, rate_id integer, formula_id integer,
                                     out days integer, out hours integer, out summ numeric)
language plpgsql stable parallel safe as $$
declare
    cost numeric := 0;
    cost_hour numeric := 0;
    checkout_hour time;
    window_types text[];
    window_starts time[];
    window_ends time[];
    out_time time;
    half_day boolean := false;
begin
    days := 0;
    hours := 0;
    summ := 0.00;
    if rate_id is not null then
        select t.cost, t.cost_hour, t.checkout_hour, t.window_types, t.window_starts, t.window_ends
          into cost, cost_hour, checkout_hour, window_types, window_starts, window_ends
        from public.rate_terms t
        where t.rate = rate_id;
        if not found then
            return;
        end if;
    else
        select t.checkout_hour, t.window_types, t.window_starts, t.window_ends
          into checkout_hour, window_types, window_starts, window_ends
        from public.checkout_terms t
        where t.formula = formula_id;
    end if;
    if dat_in is null or dat_out is null or dat_out <= dat_in then
        return;
    end if;

    if dat_in::date = dat_out::date then
        hours := ceil(extract(epoch from dat_out - dat_in) / 3600);
        summ := round(hours * cost_hour, 2);
        return;
    end if;

    -- Each day is named by the date on which its H falls.
    checkout_hour := coalesce(checkout_hour, time '12:00');
    out_time := dat_out::time;
    days := (case when out_time <= checkout_hour then dat_out::date else dat_out::date + 1 end)
          - (case when dat_in::time <= checkout_hour then dat_in::date else dat_in::date + 1 end)
          + 1;
    if out_time > checkout_hour then
        for i in 1 .. coalesce(array_length(window_types, 1), 0) loop
            if (case when window_starts[i] <= window_ends[i]
                     then out_time between window_starts[i] and window_ends[i]
                     else out_time >= window_starts[i] or out_time <= window_ends[i] end) then
                if window_types[i] = 'hourly' then
                    days := days - 1;
                    hours := ceil(extract(epoch from out_time - checkout_hour) / 3600);
                elsif window_types[i] = 'half-day' then
                    days := days - 1;
                    hours := 12;
                    half_day := true;
                end if;
                exit;
            end if;
        end loop;
    end if;
    summ := round(days * cost + case when half_day then cost / 2 else hours * cost_hour end, 2);
end;
$$;

-- Counted days, then counted hours, of a stay under a checkout formula.
create function calc_accommodation_lifetime(stay accommodation, formula_id integer,
                                            out days integer, out hours integer)
language sql stable parallel safe as $$
    select c.days, c.hours from accommodation_charge(stay.dat_in, stay.dat_out, null, formula_id) c;
$$;

-- The stored sum of a stay. The planner puts the body in place of the call, so
-- a statement over many stays passes each stay's three columns, not its row.
create function calc_accommodation_summ(stay accommodation) returns numeric
language sql stable parallel safe as $$
    select (accommodation_charge(stay.dat_in, stay.dat_out, stay.rate, null)).summ;
$$;

-- Re-reads the figures of the given persons from their stays and payments.
-- A payment counts with the sign of its pay type's attribute: a return is
-- taken away (the return pay types, r, are read once per statement: joined
-- per person, the pay types cost a re-pricing's thousands of persons a fifth
-- more). The figure rows are locked first, so a concurrent writer's
-- stays, committed while this one waited, are counted.
create function refresh_person_figures(persons integer[]) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into person_figures (person)
    select distinct u.person from unnest(persons) u(person)
    where exists (select 1 from ph_person p where p.id = u.person)
    order by 1
    on conflict (person) do nothing;
    perform 1 from person_figures f where f.person = any(persons) order by f.person for update;
    update person_figures f
    set stay = l.id, dat_in = l.dat_in, dat_out = l.dat_out, room = l.room, charged = c.total, paid = d.total
    from unnest(persons) u(person)
    cross join (select array(select t.id from pay_type t where t.type = -1) as ids) r
    left join lateral (select a.id, a.dat_in, a.dat_out, a.room from accommodation a where a.whom = u.person
                       order by a.dat_in desc nulls last, a.id desc limit 1) l on true
    cross join lateral (select coalesce(sum(a.summ), 0) as total from accommodation a where a.whom = u.person) c
    cross join lateral (select coalesce(sum(case when p.pay_type = any(r.ids) then -p.summ else p.summ end), 0) as total
                        from payments p where p.whom = u.person) d
    where f.person = u.person;
end;
$$;

-- Re-reads the study stream and the workplace's region of the given persons.
-- The organisations they work at are share-locked first, so a region changed
-- by a concurrent writer is either waited for and read, or waits for this
-- transaction and then finds these persons itself; the figure rows are locked
-- in order, as refresh_person_figures does.
create function refresh_person_links(persons integer[]) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform 1 from orgs o
    where o.id in (select w.work from unnest(persons) u(person) join ph_person_work w on w.id = u.person)
    order by o.id for share;
    perform 1 from person_figures f where f.person in (select unnest(persons)) order by f.person for update;
    update person_figures f
    set stream = l.stream, region = o.region
    from unnest(persons) u(person)
    left join ph_person_learn l on l.id = u.person
    left join ph_person_work w on w.id = u.person
    left join orgs o on o.id = w.work
    where f.person = u.person
      and (f.stream, f.region) is distinct from (l.stream, o.region);
end;
$$;

-- Name of a person as the audit export searches for it: surname, name and
-- patronymic joined by single blanks, runs of white space reduced to one.
create function person_full_name(person_id integer) returns text
language sql stable as $$
    select btrim(regexp_replace(concat(p.surname, ' ', p.name, ' ', p.fname), '\s+', ' ', 'g'))
    from public.ph_person p
    where p.id = person_id;
$$;

-- Journal texts. A person reads as its row, "(<id>,…)"; payments and stays
-- carry their person as ",<person id>(<full name>)" right after their own id,
-- which is what the audit-trail export looks for. A value longer than the
-- program ever writes (1000 characters) is cut in the text with a mark, so
-- that one long value neither crowds out the rest of the entry nor makes it
-- too long.

-- A text of a journal entry of the server's own cut to at most `most`
-- characters, the cut marked with how long it was: the server never refuses
-- its own entry (and with it the change it journals) for its length
-- (audit_stamp, 75_rights.sql).
create function journal_shortened(value text, most integer) returns text
language sql immutable as $$
    select case when char_length(value) <= most then value
                else left(value, most - char_length(m.mark)) || m.mark end
    from (select format('… [сокращено, было %s знаков]', char_length(value)) as mark) m;
$$;

create function journal_value(value text) returns text
language sql immutable as $$
    select public.journal_shortened(value, 1000);
$$;

-- A row's text with each long text value cut; a short row as it is.
create function journal_row(r anyelement) returns text
language sql stable as $$
    select case when char_length(r::text) <= 1000 then r::text
                else jsonb_populate_record(r, (
                         select jsonb_object_agg(f.key, case when jsonb_typeof(f.value) = 'string'
                                                             then to_jsonb(public.journal_value(f.value #>> '{}'))
                                                             else f.value end)
                         from jsonb_each(to_jsonb(r)) f))::text end;
$$;

create function audit_text(p ph_person) returns text
language sql stable as $$
    select public.journal_row(p);
$$;

create function audit_text(p payments) returns text
language sql stable as $$
    select format('(%s,%s(%s),%s,%s,%s,%s,%s)', p.id, p.whom, journal_value(person_full_name(p.whom)),
                  p.summ, p.pay_date, p.pay_type, p.cassir, p.payer);
$$;

create function audit_text(a accommodation) returns text
language sql stable as $$
    select format('(%s,%s(%s),%s,%s,%s,%s,%s,%s)', a.id, a.whom, journal_value(person_full_name(a.whom)),
                  a.room, a.dat_in, a.dat_out, a.rate, a.adm, a.summ);
$$;

-- A right names its user and node: "(<id>,<user id>(<name>),<node>,<read>,<write>)".
create function audit_text(p permissions) returns text
language sql stable as $$
    select format('(%s,%s(%s),%s,%s,%s)', p.id, p.usr,
                  journal_value((select u.fio from public.users u where u.id = p.usr)),
                  (select n.node from public.permission_nodes n where n.id = p.node), p.rd, p.wr);
$$;

-- Any other journalled row (a person's side rows, receipts) reads as its row.
create function audit_text(r anyelement) returns text
language sql stable as $$
    select public.journal_row(r);
$$;
