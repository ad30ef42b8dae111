-- Every table the program's login writes is journalled by the server, but the
-- journal itself: a trigger of audit_row_change (70_triggers.sql) on each, made
-- here, after the privileges (90_privileges.sql), for every table they leave
-- the login to write, so that a table added later is journalled too. The
-- entries stand under the table's name; where the program itself journals
-- under that name (journal_locations: the window over one table), under
-- "<name> (сервер)", a location no client entry may take.
do $$
declare
    target record;
    place text;
begin
    for target in
        select c.oid::regclass as name, c.relname
        from pg_catalog.pg_class c
        where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and c.relname <> 'audit'
          and (has_table_privilege('divivored_app', c.oid, 'insert')
               or has_table_privilege('divivored_app', c.oid, 'update')
               or has_table_privilege('divivored_app', c.oid, 'delete'))
        order by c.relname
    loop
        place := target.relname;
        if exists (select 1 from journal_locations l where l.wher = place) then
            place := place || ' (сервер)';
        end if;
        execute format('create trigger %I after insert or delete on %s for each row '
                       'execute function audit_row_change(%L)', target.relname || '_journal', target.name, place);
        execute format('create trigger %I after update on %s for each row when (old.* is distinct from new.*) '
                       'execute function audit_row_change(%L)', target.relname || '_journal_update', target.name,
                       place);
    end loop;
end;
$$;
