-- The server checks every write with the right the program checks for it, once
-- per statement (a re-pricing of a hundred thousand stays asks once). A write
-- that a cascade or one of the server's own triggers makes belongs to a
-- statement checked already. Tables the program writes without a right (the
-- contract registry's forecast rate, study groups, journal entries) have no
-- check.

create function require_write_right() returns trigger
language plpgsql as $$
begin
    if pg_trigger_depth() = 1 then
        perform check_write_right(tg_argv);
    end if;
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
-- Property is bound to services in the services window.
create trigger property_usl_mapping_write_right before insert or update or delete on property_usl_mapping
    for each statement execute function require_write_right('extra_usl');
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

-- A journal entry's number, moment and author are the server's: the program's
-- login may add entries (and nothing else, 90_privileges.sql), but neither
-- backdate them, nor name another author, nor take a number ahead of the
-- journal's own; what it leaves out the server fills in. A superuser's
-- connection where nobody logged in (the scripts that load the demo and
-- generated data) writes entries as given.
create function audit_stamp() returns trigger
language plpgsql as $$
declare
    author integer := logged_user_id();
begin
    if author is null and current_setting('is_superuser') = 'on' then
        return new;
    end if;
    if new.id is distinct from currval(pg_get_serial_sequence('audit', 'id')) then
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
    new.date := now();
    new.who := author;
    return new;
end;
$$;

create trigger audit_stamp before insert on audit
    for each row execute function audit_stamp();
