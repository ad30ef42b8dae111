-- Audit triggers: the audit-trail export selects journal rows under the
-- locations 'ph_person', 'payments' and 'accommodation', written here on the
-- server so that every workstation's change is journalled.

create function audit_row_change() returns trigger
language plpgsql as $$
declare
    description text;
begin
    if tg_op = 'INSERT' then
        description := 'Добавлено: ' || audit_text(new);
    elsif tg_op = 'UPDATE' then
        description := 'Изменено: ' || audit_text(old) || ' -> ' || audit_text(new);
    else
        description := 'Удалено: ' || audit_text(old);
    end if;
    insert into audit (date, who, wher, what)
    values (now(), audit_user_id(), tg_table_name, description);
    return null;
end;
$$;

create trigger ph_person_audit
    after delete on ph_person
    for each row execute function audit_row_change();

create trigger payments_audit
    after insert or update or delete on payments
    for each row execute function audit_row_change();

create trigger accommodation_audit
    after insert or delete on accommodation
    for each row execute function audit_row_change();

-- Recomputing a stored sum is not a change of the stay: the rate or formula
-- change that caused it is journalled by the program.
create trigger accommodation_audit_update
    after update on accommodation
    for each row
    when ((old.whom, old.room, old.dat_in, old.dat_out, old.rate, old.adm)
          is distinct from (new.whom, new.room, new.dat_in, new.dat_out, new.rate, new.adm))
    execute function audit_row_change();
