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

-- A receipt's number is the counter's: a receipt takes a number its session
-- drew, or a new one the number of a receipt of the same person (a further
-- line, a return), and keeps it. Any other number, and any change of a number
-- given, needs the right to set numbers. The arguments name the receipt's
-- number and person columns.
create function require_number_right() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    number integer := (to_jsonb(new) ->> tg_argv[0])::integer;
    person integer := (to_jsonb(new) ->> tg_argv[1])::integer;
    taken boolean := false;
begin
    if tg_op = 'INSERT' then
        execute format('select exists (select 1 from %I where %I = $1 and %I = $2)',
                       tg_table_name, tg_argv[0], tg_argv[1])
            into taken using number, person;
    end if;
    if taken or (coalesce((to_jsonb(old) ->> tg_argv[0])::integer, 0) = 0
                 and drawn_for('public.drawn_receipt_numbers', number, person)) then
        return new;
    end if;
    perform check_write_right(array['receipt_num']);
    return new;
end;
$$;

create trigger receipts_number_right before update on receipts
    for each row when (new.num is distinct from old.num) execute function require_number_right('num', 'ph');
create trigger receipts_new_number_right before insert on receipts
    for each row when (new.num <> 0) execute function require_number_right('num', 'ph');
create trigger paid_education_receipts_number_right before update on paid_education_receipts
    for each row when (new.num is distinct from old.num) execute function require_number_right('num', 'whom');
create trigger paid_education_receipts_new_number_right before insert on paid_education_receipts
    for each row when (coalesce(new.num, 0) <> 0) execute function require_number_right('num', 'whom');
create trigger transport_services_receipts_number_right before update on transport_services_receipts
    for each row when (new.number is distinct from old.number)
    execute function require_number_right('number', 'whom');
create trigger transport_services_receipts_new_number_right before insert on transport_services_receipts
    for each row when (coalesce(new.number, 0) <> 0) execute function require_number_right('number', 'whom');

-- The longest entry the journal takes, in characters: the longest the program
-- writes on real data (a person's change, both rows whole) is a few thousand.
create function journal_entry_limit() returns integer
language sql immutable as $$
    select 20000;
$$;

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
    -- The server's own entries may name the system user (another connection's check).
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

-- A person is registered by nobody until the first stay; the registrar may be
-- taken back. A copy of a person keeps the registrar of the person copied (one
-- of the same name).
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
    if new.adm is null or exists (select 1 from ph_person p
                                  where p.adm = new.adm and p.surname is not distinct from new.surname
                                    and p.name is not distinct from new.name
                                    and p.fname is not distinct from new.fname) then
        return new;
    end if;
    new.adm := me;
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

-- Whether a new receipt is the return of a stored one whose cashier it repeats:
-- a receipt of the return pay type that copies a stored receipt of the person
-- that took money whole, but for its id, its pay type and the columns a return
-- does not copy, while that cashier's receipts so equal outnumber the
-- cashier's returns of them: a cashier's name goes out with no more returns
-- than the cashier took.
create function returned_cashier(receipt jsonb, kind regclass, person text, not_copied text[])
returns boolean
language plpgsql stable set search_path = public, pg_temp as $$
declare
    found boolean;
begin
    if not is_return((receipt ->> 'pay_type')::integer) then
        return false;
    end if;
    execute format('select count(*) filter (where t.type = 1) > count(*) filter (where t.type = -1)'
                   ' from %s r join pay_type t on t.id = r.pay_type'
                   ' where r.%I = $1 and (to_jsonb(r) - $2) = ($3 - $2)',
                   kind, person)
        into found
        using (receipt ->> person)::integer, array['id', 'pay_type'] || not_copied, receipt;
    return found;
end;
$$;

-- The extra services' lines: a line is taken by the session's user (or repeats
-- a returned line's cashier); it is received by the session's user, or by
-- nobody while it is not.
create function receipts_users_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    me integer := row_writer();
begin
    if writes_as_given() then
        return new;
    end if;
    if tg_op = 'INSERT' then
        if new.cassir is distinct from me
           and not returned_cashier(to_jsonb(new), 'public.receipts', 'ph',
                                    array['received', 'receiver', 'receive_date']) then
            new.cassir := me;
        end if;
        -- A line stored as received is received by whoever stores it.
        new.receiver := case when new.received then me end;
        return new;
    end if;
    if new.cassir is distinct from old.cassir and new.cassir is distinct from me then
        new.cassir := old.cassir;
    end if;
    if new.received and old.received is not true then
        -- Received now, by whoever marks it so.
        new.receiver := me;
    elsif new.receiver is distinct from old.receiver
       and not (new.received and new.receiver is not distinct from me)
       and not (not new.received and new.receiver is null) then
        new.receiver := old.receiver;
    end if;
    return new;
end;
$$;

create trigger receipts_users_kept before insert or update of cassir, receiver, received on receipts
    for each row execute function receipts_users_kept();

-- Paid-education and transport receipts: paid ones name the session's user as
-- cashier, unpaid ones nobody; a return repeats the returned receipt's cashier;
-- an edit may keep the stored cashier. The arguments name the receipt's
-- person column and the columns a return does not copy.
create function typed_receipt_cassir_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    me integer := row_writer();
    line jsonb := to_jsonb(new);
    expected integer := case when new.pay_type is null then null else me end;
    -- An edit keeps the cashier of a receipt that was paid; one paid by the
    -- edit, or a return edited into another kind, is the editor's (or nobody's
    -- when unpaid).
    kept boolean := tg_op = 'UPDATE' and (old.pay_type is not null or new.pay_type is null)
                    and not (is_return(old.pay_type) and not is_return(new.pay_type));
begin
    if writes_as_given() or new.cassir is not distinct from expected
       or (kept and new.cassir is not distinct from old.cassir)
       or (tg_op = 'INSERT'
           and returned_cashier(line, tg_relid::regclass, tg_argv[0], tg_argv[1:])) then
        return new;
    end if;
    new.cassir := case when kept then old.cassir else expected end;
    return new;
end;
$$;

create trigger paid_education_receipts_cassir_kept
    before insert or update of cassir, pay_type on paid_education_receipts
    for each row execute function typed_receipt_cassir_kept('whom');
create trigger transport_services_receipts_cassir_kept
    before insert or update of cassir, pay_type on transport_services_receipts
    for each row execute function typed_receipt_cassir_kept('whom', 'external_id');

-- A receipt is returned at most once. A return (a receipt of the return pay
-- type) of a stored receipt of the person that took money is one equal to it
-- but for its id, its pay type, its cashier and the columns a return does not
-- copy; returns of a receipt are never more than the receipts so equal,
-- whoever is their cashier, neither when a return is stored nor when such a
-- receipt is deleted or changed (returns_still_covered). Two returns of one
-- receipt wait for each other on its row. A return edited into something no
-- stored receipt is takes the editor as its cashier: the return that repeats
-- another cashier is only the return of that receipt. The arguments name the
-- person column and the columns a return does not copy.
create function returned_once() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    ignored text[] := array['id', 'pay_type', 'cassir'] || tg_argv[1:];
    line jsonb;
begin
    if not is_return(new.pay_type) then
        -- A receipt an edit makes take money (from a return, awaiting payment,
        -- on a contract, whatever the steps between) names the editor, who took it.
        if tg_op = 'UPDATE' and not writes_as_given() and takes_money(new.pay_type)
           and not takes_money(old.pay_type) then
            new.cassir := row_writer();
        end if;
        return new;
    end if;
    line := to_jsonb(new) - ignored;
    if returns_covered(tg_relid, tg_argv[0], ignored, to_jsonb(new), new.id, 1) = 0
       and tg_op = 'UPDATE' and not writes_as_given() and line is distinct from (to_jsonb(old) - ignored) then
        new.cassir := row_writer();
    end if;
    -- A receipt an edit makes a return gives money back for the editor, who gives it.
    if tg_op = 'UPDATE' and not writes_as_given() and not is_return(old.pay_type) then
        new.cassir := row_writer();
    end if;
    return new;
end;
$$;

-- The receipts of the person equal to the one given (but for the ignored
-- columns) that took money, other than the given row, locked; refuses when
-- they would not cover the stored returns so equal with `adding` more. None
-- refuses no return added: it is of what nobody took.
create function returns_covered(kind regclass, person_column text, ignored text[], receipt jsonb, except_id integer,
                                adding integer) returns bigint
language plpgsql set search_path = public, pg_temp as $$
declare
    person integer := (receipt ->> person_column)::integer;
    line jsonb := receipt - ignored;
    originals bigint;
    returns bigint;
begin
    execute format('select count(*) from (select 1 from %s r where r.%I = $1 and r.id is distinct from $2'
                   ' and (to_jsonb(r) - $3) = $4'
                   ' and exists (select 1 from pay_type t where t.id = r.pay_type and t.type = 1)'
                   ' for update of r) o', kind, person_column)
        into originals using person, except_id, ignored, line;
    if originals = 0 and adding > 0 then
        return 0;
    end if;
    execute format('select count(*) from %s r where r.%I = $1 and r.id is distinct from $2 and (to_jsonb(r) - $3) = $4'
                   ' and exists (select 1 from pay_type t where t.id = r.pay_type and t.type = -1)',
                   kind, person_column)
        into returns using person, except_id, ignored, line;
    if returns + adding > originals then
        raise exception using errcode = 'check_violation', message = 'Эта квитанция уже возвращена';
    end if;
    return originals;
end;
$$;

create trigger receipts_returned_once before insert or update on receipts
    for each row execute function returned_once('ph', 'received', 'receiver', 'receive_date');
create trigger paid_education_receipts_returned_once before insert or update on paid_education_receipts
    for each row execute function returned_once('whom');
create trigger transport_services_receipts_returned_once before insert or update on transport_services_receipts
    for each row execute function returned_once('whom', 'external_id');

-- A receipt that took money is deleted, or changed into another, only while
-- the receipts equal to it still cover its returns; checked once the statement
-- is done, so that one statement may take a receipt and its return away
-- together. The arguments are returned_once's.
create function returns_still_covered() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    ignored text[] := array['id', 'pay_type', 'cassir'] || tg_argv[1:];
    taken jsonb;
begin
    for taken in execute format(
        'select distinct to_jsonb(o) - $1 from old_rows o'
        ' where exists (select 1 from pay_type t where t.id = o.pay_type and t.type = 1) %s',
        -- An edit that leaves a receipt as it was, but for what a return does not copy, takes nothing away.
        case when tg_op = 'UPDATE' then
            'and not exists (select 1 from new_rows n where n.id = o.id and (to_jsonb(n) - $1) = (to_jsonb(o) - $1)'
            ' and exists (select 1 from pay_type t where t.id = n.pay_type and t.type = 1))'
        else '' end)
        using ignored
    loop
        perform returns_covered(tg_relid, tg_argv[0], ignored, taken, null, 0);
    end loop;
    return null;
end;
$$;

create trigger receipts_returns_covered_delete after delete on receipts referencing old table as old_rows
    for each statement execute function returns_still_covered('ph', 'received', 'receiver', 'receive_date');
create trigger receipts_returns_covered_update after update on receipts
    referencing old table as old_rows new table as new_rows
    for each statement execute function returns_still_covered('ph', 'received', 'receiver', 'receive_date');
create trigger paid_education_receipts_returns_covered_delete after delete on paid_education_receipts
    referencing old table as old_rows
    for each statement execute function returns_still_covered('whom');
create trigger paid_education_receipts_returns_covered_update after update on paid_education_receipts
    referencing old table as old_rows new table as new_rows
    for each statement execute function returns_still_covered('whom');
create trigger transport_services_receipts_returns_covered_delete after delete on transport_services_receipts
    referencing old table as old_rows
    for each statement execute function returns_still_covered('whom', 'external_id');
create trigger transport_services_receipts_returns_covered_update after update on transport_services_receipts
    referencing old table as old_rows new table as new_rows
    for each statement execute function returns_still_covered('whom', 'external_id');

-- A person's bill number is one the session drew (get_new_bill_number) for
-- that person, or the one the person has; no statement sets another. A drawn
-- number goes to the first person given it, and to no other.
create function bill_number_kept() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
    if writes_as_given() or new.bill_num = 0 or drawn_for('public.drawn_bill_numbers', new.bill_num, new.id) then
        return new;
    end if;
    raise exception using errcode = 'insufficient_privilege', message = 'Номер счёта выдаёт сервер';
end;
$$;

create trigger ph_person_bill_number_kept before insert on ph_person
    for each row when (new.bill_num <> 0) execute function bill_number_kept();
create trigger ph_person_bill_number_changed before update of bill_num on ph_person
    for each row when (new.bill_num is distinct from old.bill_num and new.bill_num <> 0)
    execute function bill_number_kept();
