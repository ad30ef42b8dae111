-- Every table the program's login writes is journalled by the server, but the
-- journal itself: a trigger of audit_row_change (70_triggers.sql) on each, made
-- here, after the privileges (90_privileges.sql), for every table they leave
-- the login to write, so that a table added later is journalled too; and so is
-- every table whose rows a foreign key's cascade from such a table changes (the
-- study groups of a stream removed), but the figures the server derives from
-- them for itself. The users, their rights and legal units, which the login
-- changes through the server's functions only, are journalled in
-- 70_triggers.sql. The entries stand under the table's name; where the program
-- itself journals under that name (journal_locations: the window over one
-- table), under "<name> (сервер)", a location no client entry may take.
do $$
declare
    target record;
    place text;
begin
    for target in
        with written as (
            select c.oid from pg_catalog.pg_class c
            where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and c.relname <> 'audit'
              and (has_table_privilege('divivored_app', c.oid, 'insert')
                   or has_table_privilege('divivored_app', c.oid, 'update')
                   or has_table_privilege('divivored_app', c.oid, 'delete')
                   -- and the money the server's actions write for it (77_money.sql)
                   or c.relname in ('payments', 'receipts', 'paid_education_receipts',
                                    'transport_services_receipts', 'accommodation')))
        select c.oid::regclass as name, c.relname
        from pg_catalog.pg_class c
        where c.oid in (select w.oid from written w)
           or (c.relname not in ('person_figures', 'checkout_terms', 'rate_terms', 'receipt_returns',
                                 'paid_education_receipt_returns', 'transport_service_receipt_returns')
               and not exists (select 1 from pg_catalog.pg_trigger t
                               where t.tgrelid = c.oid and t.tgfoid = 'audit_row_change'::regproc)
               and exists (select 1 from pg_catalog.pg_constraint k
                           where k.conrelid = c.oid and k.contype = 'f'
                             and (k.confdeltype in ('c', 'n', 'd') or k.confupdtype in ('c', 'n', 'd'))
                             and k.confrelid in (select w.oid from written w)))
        order by c.relname
    loop
        place := target.relname;
        if exists (select 1 from journal_locations l where l.wher = place) then
            place := place || ' (сервер)';
        end if;
        execute format('create trigger %I after insert or delete on %s for each row '
                       'execute function audit_row_change(%L)', target.relname || '_journal', target.name, place);
        -- A stay whose sum alone changes is re-priced: the re-pricing journals itself once.
        execute format('create trigger %I after update on %s for each row when (%s) '
                       'execute function audit_row_change(%L)', target.relname || '_journal_update', target.name,
                       case when target.relname = 'accommodation'
                            then '(old.id, old.whom, old.room, old.dat_in, old.dat_out, old.rate, old.adm) is distinct '
                                 'from (new.id, new.whom, new.room, new.dat_in, new.dat_out, new.rate, new.adm)'
                            else 'old.* is distinct from new.*' end,
                       place);
    end loop;
end;
$$;
