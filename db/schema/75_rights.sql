-- The server checks every write with the right the program checks for it, once
-- per statement (a re-pricing of a hundred thousand stays asks once), whoever
-- makes the statement: the program, a foreign key's cascade or a trigger. The
-- server's own cascades only reach tables whose right goes with the change that
-- caused them. Tables the program writes without a right (the contract
-- registry's forecast rate, study groups, journal entries) have no check.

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
    if taken or (coalesce((to_jsonb(old) ->> tg_argv[0])::integer, 0) = 0 and drawn_in_session(number)) then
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

-- A journal entry's number, moment and author are the server's: the program's
-- login may add entries (and nothing else, 90_privileges.sql) in a logged-in
-- session, but neither backdate them, nor name another author, nor take a
-- number ahead of the journal's own; what it leaves out the server fills in,
-- the moment in the institution's zone. A superuser's connection where nobody
-- logged in (the scripts that load the demo and generated data) writes entries
-- as given; the server's own functions (the failed logins) write them with
-- nobody logged in.
create function audit_stamp() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    author integer := logged_user_id();
begin
    if author is null and superuser_session() then
        return new;
    end if;
    if author is null then
        if not (select r.rolsuper from pg_catalog.pg_roles r where r.rolname = current_user) then
            raise exception using errcode = 'insufficient_privilege',
                                  message = 'Вход в систему не выполнен: журнал пишется только от имени пользователя';
        end if;
        new.date := journal_moment();
        return new;
    end if;
    if new.id is distinct from currval(pg_get_serial_sequence('public.audit', 'id')) then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Номер записи журнала назначает сервер';
    end if;
    if new.who is distinct from author and new.who is not null then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Запись журнала нельзя сделать от имени другого пользователя';
    end if;
    if new.date is distinct from now()::timestamp and new.date is not null then
        raise exception using errcode = 'insufficient_privilege',
                              message = 'Время записи журнала ставит сервер';
    end if;
    new.date := journal_moment();
    new.who := author;
    return new;
end;
$$;

create trigger audit_stamp before insert on audit
    for each row execute function audit_stamp();
