-- The server checks every write with the right the program checks for it, once
-- per statement (a re-pricing of a hundred thousand stays asks once), whoever
-- makes the statement: the program, a foreign key's cascade or a trigger. The
-- server's own cascades only reach tables whose right goes with the change that
-- caused them. The forecast rate and journal entries, which the program writes
-- without a right, need a logged-in session (below).

create function require_write_right() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    perform check_write_right(tg_argv);
    return null;
end;
$$;

create trigger districts_write_right before insert or update or delete on districts
    for each statement execute function require_write_right('districts');
create trigger regions_write_right before insert or update or delete on regions
    for each statement execute function require_write_right('regions');
create trigger positions_write_right before insert or update or delete on positions
    for each statement execute function require_write_right('positions');
create trigger orgs_write_right before insert or update or delete on orgs
    for each statement execute function require_write_right('orgs');
create trigger org_info_write_right before insert or update or delete on org_info
    for each statement execute function require_write_right('org_info');
create trigger pay_type_write_right before insert or update or delete on pay_type
    for each statement execute function require_write_right('pay_type');
create trigger checkout_formulas_write_right before insert or update or delete on checkout_formulas
    for each statement execute function require_write_right('count_hour');
create trigger checkout_formulas_periods_write_right before insert or update or delete on checkout_formulas_periods
    for each statement execute function require_write_right('count_hour');
create trigger rates_write_right before insert or update or delete on rates
    for each statement execute function require_write_right('rates');
create trigger rooms_write_right before insert or update or delete on rooms
    for each statement execute function require_write_right('rooms');
-- Rooms are bound to rates in the rooms window; a rate's copy takes the rooms along.
create trigger rate_room_mappings_write_right before insert or update or delete on rate_room_mappings
    for each statement execute function require_write_right('rooms', 'rates');
create trigger extra_usl_write_right before insert or update or delete on extra_usl
    for each statement execute function require_write_right('extra_usl');
create trigger property_write_right before insert or update or delete on property
    for each statement execute function require_write_right('property');
-- Property is bound to services in the services window; a deleted property
-- takes its bindings along.
create trigger property_usl_mapping_write_right before insert or update on property_usl_mapping
    for each statement execute function require_write_right('extra_usl');
create trigger property_usl_mapping_delete_right before delete on property_usl_mapping
    for each statement execute function require_write_right('extra_usl', 'property');
create trigger learning_progs_write_right before insert or update or delete on learning_progs
    for each statement execute function require_write_right('curriculums');
create trigger streams_write_right before insert or update or delete on streams
    for each statement execute function require_write_right('streams');

-- The registration card, with its stays and receipts, is written by those who
-- may write the persons; its payments need their own right.
create trigger ph_person_write_right before insert or update or delete on ph_person
    for each statement execute function require_write_right('ph_person');
create trigger ph_person_passport_write_right before insert or update or delete on ph_person_passport
    for each statement execute function require_write_right('ph_person');
create trigger ph_person_learn_write_right before insert or update or delete on ph_person_learn
    for each statement execute function require_write_right('ph_person');
create trigger ph_person_work_write_right before insert or update or delete on ph_person_work
    for each statement execute function require_write_right('ph_person');
create trigger accommodation_write_right before insert or delete
    or update of id, whom, room, dat_in, dat_out, rate, adm on accommodation
    for each statement execute function require_write_right('ph_person');
-- The stored sums follow a stay's change, a rate's cost and a formula's periods.
create trigger accommodation_summ_write_right before update of summ on accommodation
    for each statement execute function require_write_right('ph_person', 'rates', 'count_hour');
create trigger payments_write_right before insert or update or delete on payments
    for each statement execute function require_write_right('accm_payments');
create trigger receipts_write_right before insert or update or delete on receipts
    for each statement execute function require_write_right('ph_person');
create trigger paid_education_receipts_write_right before insert or update or delete on paid_education_receipts
    for each statement execute function require_write_right('ph_person');
create trigger transport_services_receipts_write_right
    before insert or update or delete on transport_services_receipts
    for each statement execute function require_write_right('ph_person');

-- A receipt belongs to its person for good: no statement of the program moves
-- one, and a moved receipt would lend its number to another person's.
create function receipt_person_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    raise exception using errcode = 'insufficient_privilege',
                          message = 'Квитанцию нельзя передать другому физическому лицу';
end;
$$;

-- A stay keeps its number: the journal and the persons list's figures name it
-- by it, and no statement of the program renumbers one.
create function stay_number_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    raise exception using errcode = 'insufficient_privilege', message = 'Номер проживания не меняется';
end;
$$;

create trigger accommodation_number_kept before update of id on accommodation
    for each row when (new.id is distinct from old.id) execute function stay_number_kept();

create trigger receipts_person_kept before update of ph on receipts
    for each row when (new.ph is distinct from old.ph) execute function receipt_person_kept();
create trigger paid_education_receipts_person_kept before update of whom on paid_education_receipts
    for each row when (new.whom is distinct from old.whom) execute function receipt_person_kept();
create trigger transport_services_receipts_person_kept before update of whom on transport_services_receipts
    for each row when (new.whom is distinct from old.whom) execute function receipt_person_kept();

-- The contract registry's forecast rate is the one table the program writes
-- without a right: a logged-in session at least.
create function require_session_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    perform require_session();
    return null;
end;
$$;

create trigger rate_filter_value_session before insert or update or delete on rate_filter_value
    for each statement execute function require_session_write();

-- A receipt's number names one paper (receipt_papers): of the receipt's person
-- and kind, in a year. Without the right to set numbers a receipt takes a
-- number its session drew for the person, unless a receipt of another kind
-- took that draw: the paper is the draw's, of the year it was drawn in. A new
-- receipt also takes the number of a receipt of the same person and kind (a
-- further line, a return). Any other number, and any change of a number given,
-- needs the right. A number taken so, or typed, joins the person's latest paper
-- drawn under that number and kind; where no draw binds it, the line stands on
-- the paper of the year its period starts in, and follows its period when that
-- changes. The arguments name the receipt's number, person and period start
-- columns.
create function receipt_paper_kept() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    number integer := coalesce((to_jsonb(new) ->> tg_argv[0])::integer, 0);
    whom integer := (to_jsonb(new) ->> tg_argv[1])::integer;
    given integer := coalesce((to_jsonb(old) ->> tg_argv[0])::integer, 0);
    period_start timestamp := (to_jsonb(new) ->> tg_argv[2])::timestamp;
    -- The year the line's period starts in; without a start (or with an endless one, which the table's check
    -- then refuses), the year it is stored in.
    started integer := case when isfinite(period_start) then extract(year from period_start)
                            else extract(year from journal_moment()) end;
    drawn_in integer; -- the year the session drew the number in for the person
    paper integer;    -- the year of the draw's paper the receipt is on
    known boolean;    -- a receipt of the same person and kind has the number
    free boolean := false;
begin
    if tg_op = 'UPDATE' and to_jsonb(new) -> tg_argv[0] = to_jsonb(old) -> tg_argv[0] then
        -- Only the period changed: a paper no draw binds follows it.
        update receipt_papers p set year = started
        where p.kind = tg_table_name and p.line = new.id and not p.drawn;
        return new;
    end if;
    if number = 0 then
        perform check_write_right(array['receipt_num']);
        delete from receipt_papers p where p.kind = tg_table_name and p.line = new.id;
        return new;
    end if;
    drawn_in := extract(year from drawn_for('public.drawn_receipt_numbers', number, whom)
                                  at time zone (select z.zone from institution_zone z));
    if drawn_in is not null and not exists (select 1 from receipt_papers p
                                            where p.num = number and p.person = whom and p.year = drawn_in
                                              and p.drawn and p.kind <> tg_table_name) then
        paper := drawn_in;
        free := given = 0;
    else
        select max(p.year) filter (where p.drawn), count(*) > 0 into paper, known from receipt_papers p
        where p.kind = tg_table_name and p.num = number and p.person = whom and p.line <> new.id;
        free := known and tg_op = 'INSERT';
    end if;
    if not free then
        perform check_write_right(array['receipt_num']);
    end if;
    insert into receipt_papers (kind, line, person, num, year, drawn)
    values (tg_table_name, new.id, whom, number, coalesce(paper, started), paper is not null)
    on conflict (kind, line) do update
    set person = excluded.person, num = excluded.num, year = excluded.year, drawn = excluded.drawn;
    return new;
end;
$$;

create trigger receipts_number_right before update on receipts
    for each row when (new.num is distinct from old.num or new.dat_start is distinct from old.dat_start)
    execute function receipt_paper_kept('num', 'ph', 'dat_start');
create trigger receipts_new_number_right before insert on receipts
    for each row when (new.num <> 0) execute function receipt_paper_kept('num', 'ph', 'dat_start');
create trigger paid_education_receipts_number_right before update on paid_education_receipts
    for each row when (new.num is distinct from old.num or new.date_start is distinct from old.date_start)
    execute function receipt_paper_kept('num', 'whom', 'date_start');
create trigger paid_education_receipts_new_number_right before insert on paid_education_receipts
    for each row when (coalesce(new.num, 0) <> 0) execute function receipt_paper_kept('num', 'whom', 'date_start');
create trigger transport_services_receipts_number_right before update on transport_services_receipts
    for each row when (new.number is distinct from old.number or new.date is distinct from old.date)
    execute function receipt_paper_kept('number', 'whom', 'date');
create trigger transport_services_receipts_new_number_right before insert on transport_services_receipts
    for each row when (coalesce(new.number, 0) <> 0) execute function receipt_paper_kept('number', 'whom', 'date');

-- A deleted line's paper goes with it.
create function receipt_paper_dropped() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    delete from receipt_papers p using gone g where p.kind = tg_table_name and p.line = g.id;
    return null;
end;
$$;

create trigger receipts_paper_dropped after delete on receipts
    referencing old table as gone for each statement execute function receipt_paper_dropped();
create trigger paid_education_receipts_paper_dropped after delete on paid_education_receipts
    referencing old table as gone for each statement execute function receipt_paper_dropped();
create trigger transport_services_receipts_paper_dropped after delete on transport_services_receipts
    referencing old table as gone for each statement execute function receipt_paper_dropped();

-- The longest entry the journal takes, in characters: the longest the program
-- writes on real data (a person's change, both rows whole) is a few thousand.
create function journal_entry_limit() returns integer
language sql immutable as $$
    select 20000;
$$;

-- What one user may make the journal keep in a day, by kind: the entries the
-- user's clients write themselves, at most `entries` of them and `characters`
-- long together, and the changes of the forecast rate, which any logged-in user
-- may make. The program at its busiest writes a few thousand entries a day of a
-- user: a visit at the registration card journals its stay, payment and
-- receipts, an editor each row it adds, changes or deletes (a list's rows
-- deleted at once, one a row); mostly short, a person's change a few thousand
-- characters. The programme import journals nothing itself: the server journals
-- its rows. The forecast rate changes a few times a day.
create function journal_bound(kind text, out entries integer, out characters bigint)
language sql immutable as $$
    select case kind when 'entries' then 20000 else 500 end, case kind when 'entries' then 20000000 end;
$$;

-- Counts what the session's user makes the journal keep, in the row of the
-- user, kind and day (journal_counts), and refuses it beyond the day's bound
-- with a sentence. The user's own transactions may wait for each other on that
-- row, nobody else's. The first refusal of the day is journalled on the
-- server's own connection, where it stands whatever the refused statement's
-- transaction does; further ones of the day are not, and open no connection.
-- The scripts that load data and the tests' fixtures (writes_as_given) are not
-- counted.
create function journal_counted(kind text, characters integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    me integer := logged_user_id();
    today date := journal_moment()::date;
    most record;
    counted record;
begin
    if kind not in ('entries', 'forecast rate') then
        raise exception using errcode = 'invalid_parameter_value', message = format('Нет такого счёта журнала: %s', kind);
    end if;
    if me is null or writes_as_given() then
        return;
    end if;
    update journal_counts c
    set entries = c.entries + 1, characters = c.characters + greatest(journal_counted.characters, 0)
    where c.user_id = me and c.kind = journal_counted.kind and c.day = today
    returning c.entries, c.characters into counted;
    if not found then
        delete from journal_counts c where c.user_id = me and c.kind = journal_counted.kind and c.day < today;
        insert into journal_counts as c (user_id, kind, day, entries, characters)
        values (me, journal_counted.kind, today, 1, greatest(journal_counted.characters, 0))
        on conflict on constraint journal_counts_pkey do update
        set entries = c.entries + 1, characters = c.characters + excluded.characters
        returning c.entries, c.characters into counted;
    end if;
    select b.entries, b.characters into most from journal_bound(kind) b;
    if counted.entries <= most.entries and counted.characters <= coalesce(most.characters, counted.characters) then
        return;
    end if;
    if not exists (select 1 from journal_refusals r
                   where r.user_id = me and r.kind = journal_counted.kind and r.day = today) then
        perform server_step(format('select public.journal_bound_reached(%s, %L, %L)', me, kind,
                                   to_char(today, 'YYYY-MM-DD')));
    end if;
    if kind = 'entries' then
        raise exception using errcode = 'program_limit_exceeded',
            message = format('Изменение не сохранено: за сутки один пользователь записывает в журнал не больше %s '
                             'записей общей длиной до %s знаков, а с этой было бы %s записей на %s знаков. '
                             'Обратитесь к администратору.', most.entries, most.characters, counted.entries,
                             counted.characters);
    end if;
    raise exception using errcode = 'program_limit_exceeded',
        message = format('Прогнозный тариф не изменён: один пользователь меняет его не больше %s раз за сутки.',
                         most.entries);
end;
$$;

-- The refusal of the day, on the server's own connection: recorded once, and
-- journalled under the user then; the days before are forgotten.
create function journal_bound_reached(who integer, kind text, day date) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    most record;
begin
    delete from journal_refusals r where r.day < journal_bound_reached.day;
    insert into journal_refusals (user_id, kind, day) values (who, kind, day) on conflict do nothing;
    if not found then
        return 'known';
    end if;
    select b.entries, b.characters into most from journal_bound(kind) b;
    insert into audit (date, who, wher, what)
    values (journal_moment(), who, 'audit',
            case kind
                when 'entries' then format('Записи журнала отклоняются: за %s пользователь записал бы больше %s '
                                           'записей или %s знаков. Дальнейшие отказы за эти сутки не записываются.',
                                           to_char(day, 'DD.MM.YYYY'), most.entries, most.characters)
                else format('Изменения прогнозного тарифа отклоняются: за %s пользователь изменил бы его больше %s '
                            'раз. Дальнейшие отказы за эти сутки не записываются.', to_char(day, 'DD.MM.YYYY'),
                            most.entries)
            end);
    return 'journalled';
end;
$$;

-- The forecast rate, which any logged-in user may change, is bounded the same
-- way; an update that changes nothing is neither journalled (95_journal.sql)
-- nor counted.
create function forecast_rate_counted() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform journal_counted('forecast rate', 0);
    return null;
end;
$$;

create trigger rate_filter_value_counted after insert or delete on rate_filter_value
    for each row execute function forecast_rate_counted();
create trigger rate_filter_value_change_counted after update on rate_filter_value
    for each row when (old.* is distinct from new.*) execute function forecast_rate_counted();

-- A journal entry's number, moment and author are the server's: the program's
-- login may add entries (and nothing else, 90_privileges.sql) in a logged-in
-- session, under the locations the program writes with the right that guards
-- the changes journalled there (journal_locations), but neither backdate them,
-- nor name another author, nor number them; the moment is the institution's
-- zone. The server's own entries (its triggers', and its functions' such as the
-- failed logins, with nobody logged in) stand under any location. No entry is
-- longer than journal_entry_limit(): a client's longer entry fails, the
-- server's own is cut with a mark. A superuser's connection where nobody logged
-- in (the scripts that load the demo and generated data) writes entries as given.
create function audit_stamp() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    author integer := logged_user_id();
    guard text[];
    -- An entry a client writes itself, not one of the server's triggers or functions.
    client boolean := pg_trigger_depth() = 1
                      and not (select r.rolsuper from pg_catalog.pg_roles r where r.rolname = current_user);
begin
    if not client then
        new.what := journal_shortened(new.what, journal_entry_limit());
        new.wher := journal_shortened(new.wher, 200);
    elsif char_length(new.what) > journal_entry_limit() or char_length(new.wher) > 200 then
        raise exception using errcode = 'program_limit_exceeded',
            message = format('Изменение не сохранено: его запись в журнале заняла бы %s знаков, а допустимо '
                             'не больше %s. Сократите длинный текст (например, примечание) и сохраните снова.',
                             greatest(char_length(new.what), char_length(new.wher)), journal_entry_limit());
    end if;
    if author is null and superuser_session() then
        new.id := coalesce(new.id, next_journal_number());
        return new;
    end if;
    if new.id is not null then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Номер записи журнала назначает сервер';
    end if;
    -- An entry from a trigger of the server's, or from one of its functions.
    if client then
        if author is null then
            raise exception using errcode = 'insufficient_privilege',
                                  message = 'Вход в систему не выполнен: журнал пишется только от имени пользователя';
        end if;
        if new.who is distinct from author and new.who is not null then
            raise exception using errcode = 'insufficient_privilege',
                                  message = 'Запись журнала нельзя сделать от имени другого пользователя';
        end if;
        if new.date is distinct from now()::timestamp and new.date is not null then
            raise exception using errcode = 'insufficient_privilege',
                                  message = 'Время записи журнала ставит сервер';
        end if;
        select l.nodes into guard from journal_locations l where l.wher = new.wher;
        if guard is null then
            raise exception using errcode = 'insufficient_privilege',
                                  message = format('В раздел журнала «%s» пишет только сервер', new.wher);
        end if;
        perform check_write_right(guard);
    end if;
    new.id := next_journal_number();
    new.date := journal_moment();
    -- The server's own entries name whom they are about (a check another connection settles).
    new.who := case when pg_trigger_depth() = 1 and new.who is not null
                         and (select r.rolsuper from pg_catalog.pg_roles r where r.rolname = current_user)
                    then new.who else author end;
    return new;
end;
$$;

-- The journal's next number, for audit_stamp only: no client statement draws one.
create function next_journal_number() returns bigint
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if pg_trigger_depth() = 0 then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Номер записи журнала назначает сервер';
    end if;
    return nextval('public.audit_id_seq');
end;
$$;

create trigger audit_stamp before insert on audit
    for each row execute function audit_stamp();

-- What an entry spends is written on the server's rights after its stamp (the
-- login runs neither step itself): an entry a client writes itself, in a
-- statement of the session's own role (no function or trigger of the server's),
-- counts against its user's bound of the day (journal_counted); and the
-- transaction's write keys stand with what it journals (57_write_keys.sql).
create function audit_entry_counted() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform journal_counted('entries', char_length(new.what));
    return new;
end;
$$;

create trigger audit_stamp_counted before insert on audit
    for each row when (pg_trigger_depth() = 0 and current_user = session_user)
    execute function audit_entry_counted();

create trigger audit_stamp_keys before insert on audit
    for each row execute function write_keys_used_by_row();

-- The user a row names (a payment's or receipt's cashier, a person's or stay's
-- registrar) is the one the server knows for the session, whatever a statement
-- writes: a new row takes the session's user, an edit keeps the stored one or
-- takes the session's user, and the values the program itself writes otherwise
-- (nobody yet, or a returned receipt's own cashier) stand. Anything else is
-- replaced. A superuser's connection where nobody logged in (loading data)
-- writes them as given, and so does a session of the reserved user 0, which
-- never logs in: only the database's owner makes one (the tests' fixtures).
create function writes_as_given() returns boolean
language sql stable set search_path = public, pg_temp as $$
    select coalesce(logged_user_id() = 0, superuser_session());
$$;

-- The user a row is written as: the session's. A session changes only between
-- statements (55_sessions.sql), so a statement writes for the user its rights
-- were checked for from its start to its end; a row that finds nobody (the
-- session ended meanwhile, or its setting changed under it) is refused. A
-- superuser's connection where nobody logged in (loading data) writes as nobody.
create function row_writer() returns integer
language plpgsql stable set search_path = public, pg_temp as $$
declare
    me integer := logged_user_id();
begin
    if me is null and not superuser_session() then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Вход в систему не выполнен: изменение пишется только от имени пользователя';
    end if;
    return me;
end;
$$;

-- A new row names the session's user, an edit keeps the stored user or takes
-- the session's. The argument names the column.
create function row_user_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    me integer := row_writer();
    given integer := (to_jsonb(new) ->> tg_argv[0])::integer;
    stored integer := case when tg_op = 'UPDATE' then (to_jsonb(old) ->> tg_argv[0])::integer end;
begin
    if writes_as_given() or given is not distinct from me or (tg_op = 'UPDATE' and given is not distinct from stored) then
        return new;
    end if;
    return jsonb_populate_record(new, jsonb_build_object(tg_argv[0], case when tg_op = 'UPDATE' then stored else me end));
end;
$$;

create trigger payments_cassir_kept before insert or update of cassir on payments
    for each row execute function row_user_kept('cassir');
create trigger accommodation_adm_kept before insert or update of adm on accommodation
    for each row execute function row_user_kept('adm');

-- A person is registered by nobody until the first stay; a person stored
-- registered, a copy of another included, names the user who stores it, as a
-- stay and a payment do. An edit keeps the registrar, or takes the editor's
-- name; a registrar may take it back (the registration cancelled).
create function ph_person_adm_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    me integer := row_writer();
begin
    if writes_as_given() or new.adm is not distinct from me then
        return new;
    end if;
    if tg_op = 'UPDATE' then
        if new.adm is not distinct from old.adm or (new.adm is null and old.adm is not distinct from me) then
            return new;
        end if;
        new.adm := old.adm;
        return new;
    end if;
    if new.adm is not null then
        new.adm := me;
    end if;
    return new;
end;
$$;

create trigger ph_person_adm_kept before insert or update of adm on ph_person
    for each row execute function ph_person_adm_kept();

-- Whether the pay type is the return's, which takes money back.
create function is_return(pay_type integer) returns boolean
language sql stable set search_path = public, pg_temp as $$
    select exists (select 1 from pay_type t where t.id = is_return.pay_type and t.type = -1);
$$;

-- A receipt took money when its pay type takes money in (type 1): neither one
-- awaiting payment or on a contract (0), nor a return. Only such a receipt is
-- returned: a return repeats its cashier and is counted against it.
create function takes_money(pay_type integer) returns boolean
language sql stable set search_path = public, pg_temp as $$
    select exists (select 1 from pay_type t where t.id = takes_money.pay_type and t.type = 1);
$$;

-- The cashiers and receivers of receipts, and which receipt a return gives
-- back, are the server's actions' to stamp (77_money.sql): the login writes no
-- receipt itself.

-- A person's bill number is one the session drew (get_new_bill_number) for
-- that person, or the one the person has; no statement sets another, nor takes
-- a person's away, nor gives a person who holds one another (bills printed
-- with it name it; the program draws one only for a person who has none). A
-- drawn number goes to the first person given it, and to no other: the draws
-- are the server's, bound here for the login's write of the person. The check
-- runs before the row is stored and gives the draw nothing; the draw is given
-- once the row holds it (bill_number_given), so that a row the statement then
-- skips (ON CONFLICT) leaves its draw unused, counted by the bound.
create function bill_number_kept() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if writes_as_given() then
        return new;
    end if;
    if drawn_for('public.drawn_bill_numbers', new.bill_num, new.id, false) is null then
        raise exception using errcode = 'insufficient_privilege', message = 'Номер счёта выдаёт сервер';
    end if;
    if tg_op = 'UPDATE' and old.bill_num <> 0 then
        raise exception using errcode = 'insufficient_privilege', message = 'Номер счёта физического лица не меняется';
    end if;
    return new;
end;
$$;

create trigger ph_person_bill_number_kept before insert on ph_person
    for each row when (new.bill_num <> 0) execute function bill_number_kept();
create trigger ph_person_bill_number_changed before update of bill_num on ph_person
    for each row when (new.bill_num is distinct from old.bill_num)
    execute function bill_number_kept();

-- The draw given to the person the stored row holds it for; refused when
-- another row of the statement took it first.
create function bill_number_given() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if not writes_as_given() and drawn_for('public.drawn_bill_numbers', new.bill_num, new.id) is null then
        raise exception using errcode = 'insufficient_privilege', message = 'Номер счёта выдаёт сервер';
    end if;
    return null;
end;
$$;

create trigger ph_person_bill_number_given after insert on ph_person
    for each row when (new.bill_num <> 0) execute function bill_number_given();
create trigger ph_person_bill_number_given_again after update of bill_num on ph_person
    for each row when (new.bill_num is distinct from old.bill_num)
    execute function bill_number_given();
